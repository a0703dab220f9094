#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class QDBusMessage;

namespace vemo {

// An object on the accessibility bus: the connection that owns it and its object path.
struct AccessibleRef {
    QString service;
    QString path;
    bool operator==(const AccessibleRef& other) const = default;
};

// The few calls of the desktop accessibility bus (AT-SPI over D-Bus) that reading a browser's
// window needs. Every call waits at most the call timeout and never beyond the deadline of
// the current run, without running the event loop. Every answer comes from another program:
// signatures are checked and lists are capped. Main thread only.
class AtspiBus {
public:
    // Role and state numbers of AT-SPI2.
    static constexpr quint32 RoleFrame = 23;
    static constexpr quint32 RoleDocumentWeb = 95;
    static constexpr int StateActive = 1;
    static constexpr int StateDefunct = 6;
    static constexpr int StateShowing = 25;

    explicit AtspiBus(std::chrono::milliseconds callTimeout);
    ~AtspiBus();
    AtspiBus(const AtspiBus&) = delete;
    AtspiBus& operator=(const AtspiBus&) = delete;

    // Starts a run: calls from now on end by `deadline`, and the stall mark is cleared.
    void beginRun(QDeadlineTimer deadline);
    // Connects to the accessibility bus unless connected: asks the session bus's launcher
    // for the address and switches the bus on when it is off. False with `lastError` set.
    bool connect();
    // Whether the last failure was a call left unanswered (timeout, lost connection, run
    // out of time) rather than an answer refusing it: the run must stop, the application
    // may hang.
    bool hasStalled() const { return m_hasStalled; }
    QString lastError() const { return m_lastError; }

    // The applications registered on the bus, at most `maxCount`.
    std::optional<std::vector<AccessibleRef>> applications(int maxCount);
    // The process of a connection on the bus.
    std::optional<qint64> processOf(const QString& service);

    std::optional<std::vector<AccessibleRef>> children(const AccessibleRef& object, int maxCount);
    std::optional<quint32> role(const AccessibleRef& object);
    // The 64 state bits, bit n set for state number n.
    std::optional<quint64> states(const AccessibleRef& object);
    std::optional<QString> name(const AccessibleRef& object);
    std::optional<QHash<QString, QString>> documentAttributes(const AccessibleRef& object);

    // The root object of an application's connection.
    static AccessibleRef applicationRoot(const QString& service);

private:
    std::optional<QDBusMessage> call(QDBusConnection& connection, const QDBusMessage& message);
    std::optional<QDBusMessage> callObject(const AccessibleRef& object, const QString& interface, const QString& method,
                                           const QVariantList& arguments = {});
    void fail(const QString& error, bool stalled);
    void disconnect();

    std::chrono::milliseconds m_callTimeout;
    QDeadlineTimer m_deadline;
    QString m_connectionName;
    std::optional<QDBusConnection> m_connection;
    bool m_hasStalled = false;
    QString m_lastError;
};

// Makes sure, without waiting, that the accessibility bus runs and is switched on: the session
// bus's launcher is asked for the bus, which starts it, and switched on when it is off. A
// browser decides at its own start whether to publish its pages there, so this comes before
// the first tick. A failure is printed as one line.
void switchOnAccessibilityBus();

} // namespace vemo
