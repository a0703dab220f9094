#include "platform/AtspiBus.h"

#include "model/Output.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <functional>

namespace vemo {

namespace {

const QString launcherService = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString documentInterface = QStringLiteral("org.a11y.atspi.Document");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// A document's attributes are a handful; anything beyond this is not worth reading.
constexpr int maxDocumentAttributes = 64;
// Starting the launcher and its bus may take a while; nothing waits for it.
constexpr int switchOnTimeoutMilliseconds = 25000;

// Reading goes through a const argument: QDBusArgument's non-const overloads write.
std::optional<const QDBusArgument> complexArgument(const QDBusMessage& reply, const char* signature)
{
    if (reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

template <typename T>
std::optional<T> plainArgument(const QDBusMessage& reply)
{
    if (reply.arguments().size() != 1 || reply.arguments().constFirst().metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return reply.arguments().constFirst().value<T>();
}

// The value inside a property's variant.
std::optional<QVariant> propertyValue(const QDBusMessage& reply)
{
    const std::optional<QDBusVariant> variant = plainArgument<QDBusVariant>(reply);
    if (!variant)
        return std::nullopt;
    return variant->variant();
}

std::optional<std::vector<AccessibleRef>> readReferences(const QDBusMessage& reply, int maxCount)
{
    const std::optional<const QDBusArgument> argument = complexArgument(reply, "a(so)");
    if (!argument)
        return std::nullopt;
    std::vector<AccessibleRef> references;
    argument->beginArray();
    while (!argument->atEnd() && int(references.size()) < maxCount) {
        QString service;
        QDBusObjectPath path;
        argument->beginStructure();
        *argument >> service >> path;
        argument->endStructure();
        references.push_back({service, path.path()});
    }
    return references;
}

QDBusMessage addressQuery()
{
    return QDBusMessage::createMethodCall(launcherService, launcherPath, launcherService, QStringLiteral("GetAddress"));
}

QDBusMessage isEnabledQuery()
{
    QDBusMessage query =
        QDBusMessage::createMethodCall(launcherService, launcherPath, propertiesInterface, QStringLiteral("Get"));
    query << statusInterface << QStringLiteral("IsEnabled");
    return query;
}

QDBusMessage switchOnMessage()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(launcherService, launcherPath, propertiesInterface, QStringLiteral("Set"));
    message << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    return message;
}

bool isSwitchedOn(const QDBusMessage& isEnabledReply)
{
    const std::optional<QVariant> isEnabled = propertyValue(isEnabledReply);
    return isEnabled && isEnabled->metaType() == QMetaType::fromType<bool>() && isEnabled->toBool();
}

void printUnavailable(const QString& reason)
{
    printLine(QStringLiteral("The accessibility bus is not available (%1): browser tabs are known by their "
                             "window titles only.")
                  .arg(reason));
}

// Sends `message` on the session bus and hands its answer to `onReply` from the event loop; an
// error or no answer is printed.
void callLater(const QDBusMessage& message, std::function<void(const QDBusMessage&)> onReply)
{
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, switchOnTimeoutMilliseconds), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, onReply = std::move(onReply)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage)
            onReply(reply);
        else
            printUnavailable(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
    });
}

bool isUnanswered(const QString& errorName)
{
    return errorName == QDBusError::errorString(QDBusError::NoReply)
           || errorName == QDBusError::errorString(QDBusError::Timeout)
           || errorName == QDBusError::errorString(QDBusError::Disconnected);
}

} // namespace

AtspiBus::AtspiBus(std::chrono::milliseconds callTimeout)
    : m_callTimeout(callTimeout),
      m_connectionName(QStringLiteral("vemo-atspi-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
}

AtspiBus::~AtspiBus() { disconnect(); }

void AtspiBus::beginRun(QDeadlineTimer deadline)
{
    m_deadline = deadline;
    m_hasStalled = false;
    m_lastError.clear();
}

void AtspiBus::fail(const QString& error, bool stalled)
{
    m_lastError = error;
    m_hasStalled = stalled;
}

void AtspiBus::disconnect()
{
    if (!m_connection)
        return;
    m_connection.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

std::optional<QDBusMessage> AtspiBus::call(QDBusConnection& connection, const QDBusMessage& message)
{
    const qint64 remaining = m_deadline.remainingTime();
    if (remaining == 0) {
        fail(QStringLiteral("out of time"), true);
        return std::nullopt;
    }
    const qint64 timeout = remaining < 0 ? m_callTimeout.count() : std::min<qint64>(remaining, m_callTimeout.count());
    const QDBusMessage reply = connection.call(message, QDBus::Block, int(timeout));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply;
    const bool isLost = !connection.isConnected();
    fail(reply.errorName().isEmpty() ? QStringLiteral("no reply") : reply.errorName(),
         isLost || isUnanswered(reply.errorName()));
    if (isLost && m_connection && &connection == &*m_connection)
        disconnect();
    return std::nullopt;
}

bool AtspiBus::connect()
{
    if (m_connection && m_connection->isConnected())
        return true;
    disconnect();

    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        fail(QStringLiteral("no session bus"), false);
        return false;
    }
    const std::optional<QDBusMessage> addressReply = call(session, addressQuery());
    if (!addressReply)
        return false;
    const std::optional<QString> address = plainArgument<QString>(*addressReply);
    if (!address || address->isEmpty()) {
        fail(QStringLiteral("no accessibility bus address"), false);
        return false;
    }

    // Toolkits publish their windows only while the bus is switched on.
    const std::optional<QDBusMessage> isEnabledReply = call(session, isEnabledQuery());
    if (!isEnabledReply)
        return false;
    if (!isSwitchedOn(*isEnabledReply) && !call(session, switchOnMessage()))
        return false;

    QDBusConnection connection = QDBusConnection::connectToBus(*address, m_connectionName);
    if (!connection.isConnected()) {
        const QString error = connection.lastError().name();
        QDBusConnection::disconnectFromBus(m_connectionName);
        fail(error.isEmpty() ? QStringLiteral("cannot connect to the accessibility bus") : error, false);
        return false;
    }
    m_connection = connection;
    return true;
}

std::optional<QDBusMessage> AtspiBus::callObject(const AccessibleRef& object, const QString& interface,
                                                 const QString& method, const QVariantList& arguments)
{
    if (!m_connection) {
        fail(QStringLiteral("not connected"), true);
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    return call(*m_connection, message);
}

AccessibleRef AtspiBus::applicationRoot(const QString& service) { return {service, rootPath}; }

std::optional<std::vector<AccessibleRef>> AtspiBus::applications(int maxCount)
{
    const std::optional<QDBusMessage> reply =
        callObject({registryService, rootPath}, accessibleInterface, QStringLiteral("GetChildren"));
    if (!reply)
        return std::nullopt;
    std::optional<std::vector<AccessibleRef>> references = readReferences(*reply, maxCount);
    if (!references)
        fail(QStringLiteral("unexpected reply from the registry"), false);
    return references;
}

std::optional<qint64> AtspiBus::processOf(const QString& service)
{
    const std::optional<QDBusMessage> reply =
        callObject({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {service});
    if (!reply)
        return std::nullopt;
    const std::optional<uint> pid = plainArgument<uint>(*reply);
    if (!pid) {
        fail(QStringLiteral("unexpected reply for a connection's process"), false);
        return std::nullopt;
    }
    return qint64(*pid);
}

std::optional<std::vector<AccessibleRef>> AtspiBus::children(const AccessibleRef& object, int maxCount)
{
    const std::optional<QDBusMessage> reply = callObject(object, accessibleInterface, QStringLiteral("GetChildren"));
    if (!reply)
        return std::nullopt;
    std::optional<std::vector<AccessibleRef>> references = readReferences(*reply, maxCount);
    if (!references)
        fail(QStringLiteral("unexpected reply for the children"), false);
    return references;
}

std::optional<quint32> AtspiBus::role(const AccessibleRef& object)
{
    const std::optional<QDBusMessage> reply = callObject(object, accessibleInterface, QStringLiteral("GetRole"));
    if (!reply)
        return std::nullopt;
    const std::optional<uint> value = plainArgument<uint>(*reply);
    if (!value)
        fail(QStringLiteral("unexpected reply for the role"), false);
    return value;
}

std::optional<quint64> AtspiBus::states(const AccessibleRef& object)
{
    const std::optional<QDBusMessage> reply = callObject(object, accessibleInterface, QStringLiteral("GetState"));
    if (!reply)
        return std::nullopt;
    const std::optional<const QDBusArgument> argument = complexArgument(*reply, "au");
    if (!argument) {
        fail(QStringLiteral("unexpected reply for the states"), false);
        return std::nullopt;
    }
    quint64 bits = 0;
    int word = 0;
    argument->beginArray();
    while (!argument->atEnd() && word < 2) {
        uint value = 0;
        *argument >> value;
        bits |= quint64(value) << (32 * word);
        ++word;
    }
    return bits;
}

std::optional<QString> AtspiBus::name(const AccessibleRef& object)
{
    const std::optional<QDBusMessage> reply =
        callObject(object, propertiesInterface, QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")});
    if (!reply)
        return std::nullopt;
    const std::optional<QVariant> value = propertyValue(*reply);
    if (!value || value->metaType() != QMetaType::fromType<QString>()) {
        fail(QStringLiteral("unexpected reply for the name"), false);
        return std::nullopt;
    }
    return value->toString();
}

std::optional<QHash<QString, QString>> AtspiBus::documentAttributes(const AccessibleRef& object)
{
    const std::optional<QDBusMessage> reply = callObject(object, documentInterface, QStringLiteral("GetAttributes"));
    if (!reply)
        return std::nullopt;
    const std::optional<const QDBusArgument> argument = complexArgument(*reply, "a{ss}");
    if (!argument) {
        fail(QStringLiteral("unexpected reply for the document's attributes"), false);
        return std::nullopt;
    }
    QHash<QString, QString> attributes;
    argument->beginMap();
    while (!argument->atEnd() && attributes.size() < maxDocumentAttributes) {
        QString key;
        QString value;
        argument->beginMapEntry();
        *argument >> key >> value;
        argument->endMapEntry();
        attributes.insert(key, value);
    }
    return attributes;
}

void switchOnAccessibilityBus()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        printUnavailable(QStringLiteral("no session bus"));
        return;
    }
    callLater(addressQuery(), [](const QDBusMessage& addressReply) {
        const std::optional<QString> address = plainArgument<QString>(addressReply);
        if (!address || address->isEmpty()) {
            printUnavailable(QStringLiteral("no address"));
            return;
        }
        callLater(isEnabledQuery(), [](const QDBusMessage& isEnabledReply) {
            if (!isSwitchedOn(isEnabledReply))
                callLater(switchOnMessage(), [](const QDBusMessage&) {});
        });
    });
}

} // namespace vemo
