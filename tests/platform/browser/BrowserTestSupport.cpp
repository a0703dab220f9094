#include "BrowserTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vemo::test {

namespace {

using namespace std::chrono_literals;

constexpr auto chromiumStartTimeout = std::chrono::seconds(60);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<QByteArray> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::optional<quint32> findWindow(qint64 pid, const QString& title)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmPid = internAtom(connection, "_NET_WM_PID");
    const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
    std::optional<quint32> found;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()) && !found; ++i) {
            const std::optional<QByteArray> windowPid = property(connection, children[i], netWmPid);
            const std::optional<QByteArray> name = property(connection, children[i], netWmName);
            if (windowPid && windowPid->size() == 4 && name
                && *reinterpret_cast<const quint32*>(windowPid->constData()) == quint32(pid)
                && QString::fromUtf8(*name) == title)
                found = children[i];
        }
    }
    xcb_disconnect(connection);
    return found;
}

} // namespace

bool PageServer::listen()
{
    connect(&m_server, &QTcpServer::newConnection, this, &PageServer::accept);
    return m_server.listen(QHostAddress::LocalHost);
}

QString PageServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void PageServer::setPage(const QString& path, const QByteArray& html) { m_pages.insert(path, html); }

void PageServer::openGate(const QString& name)
{
    m_openGates.insert(name);
    for (const QPointer<QTcpSocket>& socket : m_waiting.take(name)) {
        if (socket)
            respond(socket, "200 OK", "open");
    }
}

void PageServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void PageServer::read(QTcpSocket* socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->disconnect(this);
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    const QString gatePrefix = QStringLiteral("/gate/");
    if (path.startsWith(gatePrefix)) {
        const QString gate = path.mid(gatePrefix.size());
        if (m_openGates.contains(gate))
            respond(socket, "200 OK", "open");
        else
            m_waiting[gate].append(socket);
        return;
    }
    if (m_pages.contains(path))
        respond(socket, "200 OK", m_pages.value(path));
    else
        respond(socket, "404 Not Found", "not found");
}

void PageServer::respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& body)
{
    socket->write("HTTP/1.1 " + status
                  + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                    "Content-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}

QByteArray htmlPage(const QString& title, const QString& script)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title
                   + QStringLiteral("</title></head><body><h1>") + title + QStringLiteral("</h1>");
    if (!script.isEmpty())
        html += QStringLiteral("<script>") + script + QStringLiteral("</script>");
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

Chromium::Chromium(bool isPagePublished)
    : m_isPagePublished(isPagePublished),
      m_profile(QDir::home().filePath(QStringLiteral("chromium-XXXXXX")))
{
    m_process.setChildProcessModifier([] {
        // A group of its own lets the test wait for all of the browser's processes; and a
        // test killed by its timeout must not leave the browser running.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process.setStandardOutputFile(logPath());
    m_process.setStandardErrorFile(logPath(), QIODevice::Append);
}

Chromium::~Chromium() { stop(); }

QStringList Chromium::arguments(const QString& url) const
{
    QStringList arguments{
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--user-data-dir=") + m_profile.filePath(QStringLiteral("profile")),
    };
    if (m_isPagePublished)
        arguments << QStringLiteral("--force-renderer-accessibility");
    // Its sandbox needs user namespaces that root in a container does not get.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << QStringLiteral("--new-window") << url;
    return arguments;
}

bool Chromium::start(const QString& url)
{
    if (!m_profile.isValid())
        return false;
    m_process.start(QStringLiteral("chromium"), arguments(url));
    return m_process.waitForStarted(int(std::chrono::milliseconds(chromiumStartTimeout).count()));
}

bool Chromium::openWindow(const QString& url)
{
    // A second launch with the same profile hands the URL to the running browser and ends.
    QProcess launch;
    launch.setStandardOutputFile(QProcess::nullDevice());
    launch.setStandardErrorFile(QProcess::nullDevice());
    launch.start(QStringLiteral("chromium"), arguments(url));
    return launch.waitForFinished(int(std::chrono::milliseconds(chromiumStartTimeout).count()))
           && launch.exitStatus() == QProcess::NormalExit;
}

void Chromium::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(m_process.processId());
    m_process.terminate();
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Its helper processes still write into the profile for a moment after the browser ends.
    const QDeadlineTimer deadline(20s);
    while (::kill(-group, 0) == 0 && !deadline.hasExpired())
        QThread::msleep(100);
    ::kill(-group, SIGKILL);
}

std::optional<quint32> waitForWindow(qint64 pid, const QString& title, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        if (const std::optional<quint32> window = findWindow(pid, title))
            return window;
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(200);
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool setActiveWindow(quint32 window)
{
    return runHelperRootMode({QStringLiteral("--set-active"), QString::number(window)});
}

OtherWindow::OtherWindow(const QString& title)
{
    m_isShown = m_window.start({QStringLiteral("--title"), title, QStringLiteral("--class"),
                                QStringLiteral("notes,Notes"), QStringLiteral("--pid"),
                                QString::number(QCoreApplication::applicationPid()), QStringLiteral("--activate")});
}

bool isPrivateDesktop()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           && qEnvironmentVariable("VEMO_TEST_DISPLAY") == qEnvironmentVariable("DISPLAY");
}

bool isAccessibilityBusStarted()
{
    const QDBusReply<bool> reply =
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
    return reply.isValid() && reply.value();
}

std::optional<bool> isAccessibilityEnabled()
{
    QDBusMessage query =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    query << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(query, QDBus::Block, 30000);
    if (!reply.isValid() || reply.value().variant().metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return reply.value().variant().toBool();
}

} // namespace vemo::test
