#pragma once

#include "support/HelperWindow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace vemo::test {

// A small HTTP server on 127.0.0.1 for the browser under test. A page can wait for the test:
// a request for /gate/<name> is answered only once the test opens that gate.
class PageServer : public QObject {
    Q_OBJECT
public:
    bool listen();
    QString url(const QString& path) const;
    void setPage(const QString& path, const QByteArray& html);
    void openGate(const QString& name);

private:
    void accept();
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& body);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QSet<QString> m_openGates;
    QHash<QString, QList<QPointer<QTcpSocket>>> m_waiting;
};

// An HTML page with this title and an optional script.
QByteArray htmlPage(const QString& title, const QString& script = {});

// Chromium from the system's packages, in a profile of its own in HOME, under the test's display.
class Chromium {
public:
    // `isPagePublished`: with --force-renderer-accessibility, the pages are on the bus.
    explicit Chromium(bool isPagePublished);
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    bool start(const QString& url);
    // A new window with `url` in the running browser.
    bool openWindow(const QString& url);
    void stop();
    qint64 pid() const { return m_process.processId(); }
    QString logPath() const { return m_profile.filePath(QStringLiteral("chromium.log")); }

private:
    QStringList arguments(const QString& url) const;

    bool m_isPagePublished;
    QTemporaryDir m_profile;
    QProcess m_process;
};

// The top-level window of process `pid` titled `title`, waited for while the event loop runs.
std::optional<quint32> waitForWindow(qint64 pid, const QString& title, std::chrono::milliseconds timeout);

// Runs the event loop until `condition` holds or `timeout` passes; whether it holds. A failed
// wait costs the timeout once (QTRY_* waits twice more to report how long it would have taken).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Makes `window` the root's _NET_ACTIVE_WINDOW (0: no active window).
bool setActiveWindow(quint32 window);

// A helper window of another application, made active; it goes with the object.
class OtherWindow {
public:
    explicit OtherWindow(const QString& title = QStringLiteral("Notes"));
    bool isShown() const { return m_isShown; }

private:
    HelperWindow m_window;
    bool m_isShown = false;
};

// Whether this runs on a private test desktop (scripts/with-desktop): a browser started here
// writes into HOME.
bool isPrivateDesktop();
// Whether the accessibility bus's launcher runs on the session bus.
bool isAccessibilityBusStarted();
// The accessibility bus's IsEnabled status, from its launcher (which the question starts).
std::optional<bool> isAccessibilityEnabled();

} // namespace vemo::test
