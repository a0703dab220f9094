#include "platform/UsageEvents.h"

#include "model/Output.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace vemo {

namespace {

constexpr int requestTimeoutMs = 60 * 1000;

PostResult failure(const QString& description) { return PostResult{std::nullopt, description}; }

bool onApplicationThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Made on first use, on the main thread, and gone with the application.
QNetworkAccessManager* sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

PostResult resultOf(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP status outside 2xx is the server's failure, whatever the transport made of it.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return failure(QStringLiteral("Server error"));
    if (reply->error() != QNetworkReply::NoError)
        return failure(reply->errorString());
    if (!status.isValid())
        return failure(QStringLiteral("Server error"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(parseError.errorString());
    const QJsonValue success = document.isObject() ? document.object().value(QLatin1String("success")) : QJsonValue();
    if (!success.isBool())
        return failure(QStringLiteral("The key 'success' was not found or is not a Bool"));
    return PostResult{success.toBool(), {}};
}

} // namespace

void postJSON(const QString& url, const QJsonObject& body, std::function<void(const PostResult&)> done,
              QNetworkAccessManager* network)
{
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid()) {
        // Reported like every other outcome: later, from the caller's event loop.
        QTimer::singleShot(0, [done = std::move(done)] { done(failure(QStringLiteral("Invalid URL"))); });
        return;
    }
    QNetworkAccessManager* ownManager = nullptr;
    if (!network)
        network = onApplicationThread() ? sharedManager() : (ownManager = new QNetworkAccessManager);

    QNetworkRequest request(target);
    request.setRawHeader("Content-Type", "application/json");
    request.setTransferTimeout(requestTimeoutMs);
    QNetworkReply* reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ownManager, done = std::move(done)] {
        const PostResult result = resultOf(reply);
        reply->deleteLater();
        if (ownManager)
            ownManager->deleteLater();
        done(result);
    });
}

QString usageEventsUrl(const QString& host, const QString& secret)
{
    if (host.isEmpty() || secret.isEmpty())
        return {};
    return QStringLiteral("https://") + host + QStringLiteral("/drovelantern/api/v1/events.php");
}

QString usageEventsUrl()
{
    return usageEventsUrl(QStringLiteral(VEMO_EVENTS_HOST), QStringLiteral(VEMO_EVENTS_SECRET));
}

void sendUsageEvent(const QString& eventName, const QString& endpointUrl, const QString& secret,
                    QNetworkAccessManager* network)
{
    if (endpointUrl.isEmpty() || secret.isEmpty())
        return;
    QJsonObject body;
    body.insert(QLatin1String("event_name"), eventName);
    body.insert(QLatin1String("secret"), secret);
    // The returned "success" means nothing to the program; only a failure is worth a line.
    postJSON(
        endpointUrl, body,
        [](const PostResult& result) {
            if (!result.success)
                printLine(QStringLiteral("Error: ") + result.errorDescription);
        },
        network);
}

void sendUsageEvent(const QString& eventName)
{
    sendUsageEvent(eventName, usageEventsUrl(), QStringLiteral(VEMO_EVENTS_SECRET));
}

} // namespace vemo
