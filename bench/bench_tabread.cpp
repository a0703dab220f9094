// What reading a browser's front tab costs: the title and URL scripts that one capture tick
// sends, answered through the accessibility bus by a running Chromium. "Warm" is every tick
// after the first one for a window (the path to the document is kept and checked again);
// "Cold" is a new runner: connecting to the bus, finding the application and walking the tree.
// "OffTheBus" is a browser whose process is not on the bus, named by its window.
// Needs an X11 display and a D-Bus session (scripts/run-bench provides both) and Chromium.
#include "capture/BrowserScripts.h"
#include "platform/AtspiScriptRunner.h"
#include "platform/DesktopEntries.h"
#include "platform/X11WindowProbe.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

const QString pageTitle = QStringLiteral("Bench Page");
const QString pageUrl = QStringLiteral("data:text/html,<title>Bench Page</title><h1>Bench Page</h1>");

struct Xcb {
    Xcb() : connection(xcb_connect(nullptr, nullptr)) {}
    ~Xcb() { xcb_disconnect(connection); }
    bool isOk() const { return !xcb_connection_has_error(connection); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name) const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::optional<QByteArray> value;
        if (reply && reply->type != XCB_ATOM_NONE)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    xcb_connection_t* connection;
};

// The browser's window titled after the page, made the root's active window as a window
// manager would (Xvfb has none).
std::optional<xcb_window_t> activateWindowOf(qint64 pid, const QString& title)
{
    Xcb x;
    if (!x.isOk())
        return std::nullopt;
    const xcb_atom_t netWmPid = x.atom("_NET_WM_PID");
    const xcb_atom_t netWmName = x.atom("_NET_WM_NAME");
    std::optional<xcb_window_t> found;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, x.root()), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const std::optional<QByteArray> windowPid = x.property(children[i], netWmPid);
            const std::optional<QByteArray> name = x.property(children[i], netWmName);
            if (windowPid && windowPid->size() == 4 && name
                && *reinterpret_cast<const quint32*>(windowPid->constData()) == quint32(pid)
                && QString::fromUtf8(*name) == title)
                found = children[i];
        }
        std::free(tree);
    }
    if (!found)
        return std::nullopt;
    const xcb_atom_t netActiveWindow = x.atom("_NET_ACTIVE_WINDOW");
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, x.root(), x.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                        &netActiveWindow);
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, x.root(), netActiveWindow, XCB_ATOM_WINDOW, 32, 1,
                        &*found);
    xcb_flush(x.connection);
    std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
    return found;
}

// One Chromium with its pages on the accessibility bus, for the whole run.
class Browser {
public:
    Browser()
    {
        // Starts the bus launcher before the browser looks for it.
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, 30000);
        QStringList arguments{
            QStringLiteral("--force-renderer-accessibility"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-gpu"),
            QStringLiteral("--password-store=basic"),
            QStringLiteral("--user-data-dir=") + m_profile.filePath(QStringLiteral("profile")),
        };
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        arguments << QStringLiteral("--new-window") << pageUrl;
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        m_process.start(QStringLiteral("chromium"), arguments);
        if (!m_process.waitForStarted(60000))
            return;
        const QDeadlineTimer deadline(120s);
        while (!m_window && !deadline.hasExpired()) {
            m_window = activateWindowOf(m_process.processId(), pageTitle + QStringLiteral(" - Chromium"));
            if (!m_window)
                QThread::msleep(200);
        }
    }
    ~Browser()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const pid_t group = pid_t(m_process.processId());
        m_process.terminate();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished(10000);
        const QDeadlineTimer deadline(20s);
        while (::kill(-group, 0) == 0 && !deadline.hasExpired())
            QThread::msleep(100);
        ::kill(-group, SIGKILL);
    }
    bool isShown() const { return m_window.has_value(); }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    std::optional<xcb_window_t> m_window;
};

struct Setup {
    Setup()
    {
        const std::optional<vemo::AppEntry> entry = catalog.entry(QStringLiteral("chromium"));
        if (!entry || !browser.isShown())
            return;
        titleScript = vemo::browserScriptSource(entry->name, vemo::activeTabTitleStatement);
        urlScript = vemo::browserScriptSource(entry->name, vemo::activeTabUrlStatement);
        // The page reaches the bus a little after the window appears.
        vemo::AtspiScriptRunner runner(probe, catalog);
        const QDeadlineTimer deadline(60s);
        while (!deadline.hasExpired()) {
            const vemo::ScriptResult result = runner.run(titleScript);
            if (result.status == vemo::ScriptResult::Status::Ok && result.text == pageTitle) {
                isReady = true;
                return;
            }
            QThread::msleep(200);
        }
    }
    Browser browser;
    vemo::X11WindowProbe probe;
    vemo::DesktopEntries catalog;
    QString titleScript;
    QString urlScript;
    bool isReady = false;
};

Setup* setup = nullptr;

bool readTab(vemo::AtspiScriptRunner& runner, benchmark::State& state)
{
    const vemo::ScriptResult title = runner.run(setup->titleScript);
    const vemo::ScriptResult url = runner.run(setup->urlScript);
    if (title.status != vemo::ScriptResult::Status::Ok || title.text != pageTitle
        || url.status != vemo::ScriptResult::Status::Ok || url.text != pageUrl) {
        state.SkipWithError("the tab was not read");
        return false;
    }
    return true;
}

void BM_TabReadWarm(benchmark::State& state)
{
    if (!setup->isReady) {
        state.SkipWithError("no browser with a readable page");
        return;
    }
    vemo::AtspiScriptRunner runner(setup->probe, setup->catalog);
    if (!readTab(runner, state))
        return;
    for (auto _ : state) {
        if (!readTab(runner, state))
            return;
    }
}
BENCHMARK(BM_TabReadWarm)->Unit(benchmark::kMicrosecond);

void BM_TabReadCold(benchmark::State& state)
{
    if (!setup->isReady) {
        state.SkipWithError("no browser with a readable page");
        return;
    }
    for (auto _ : state) {
        vemo::AtspiScriptRunner runner(setup->probe, setup->catalog);
        if (!readTab(runner, state))
            return;
    }
}
BENCHMARK(BM_TabReadCold)->Unit(benchmark::kMicrosecond);

// The browser's window as if its process were not on the bus (started before the bus was
// on): every run finds no application for it and names the tab by the window.
class OffTheBusProbe final : public vemo::WindowProbe {
public:
    explicit OffTheBusProbe(vemo::WindowProbe& probe) : m_probe(probe) {}
    bool isTrusted() override { return m_probe.isTrusted(); }
    std::optional<vemo::FrontWindow> frontWindow() override
    {
        std::optional<vemo::FrontWindow> window = m_probe.frontWindow();
        if (window)
            window->pid = QCoreApplication::applicationPid();
        return window;
    }

private:
    vemo::WindowProbe& m_probe;
};

void BM_TabReadOffTheBus(benchmark::State& state)
{
    if (!setup->isReady) {
        state.SkipWithError("no browser with a readable page");
        return;
    }
    OffTheBusProbe probe(setup->probe);
    vemo::AtspiScriptRunner runner(probe, setup->catalog);
    for (auto _ : state) {
        const vemo::ScriptResult title = runner.run(setup->titleScript);
        const vemo::ScriptResult url = runner.run(setup->urlScript);
        if (title.status != vemo::ScriptResult::Status::Ok || title.text != pageTitle
            || url.status != vemo::ScriptResult::Status::Ok || !url.text.isEmpty()) {
            state.SkipWithError("the tab was not named by its window");
            return;
        }
    }
}
BENCHMARK(BM_TabReadOffTheBus)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup shared;
    if (!shared.isReady)
        std::printf("bench_tabread: Chromium did not show a readable page; nothing measured\n");
    setup = &shared;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
