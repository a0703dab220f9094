#pragma once

#include "model/UsageEventSender.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vemo {

// Outcome of a JSON POST: the reply's "success", or the description of what failed.
struct PostResult {
    std::optional<bool> success;
    QString errorDescription;
};

// Posts `body` as JSON to `url` asynchronously and calls `done` on the calling thread's
// event loop with the reply's Boolean "success" or the failure: "Invalid URL", "Server
// error" (status outside 200-299), "The key 'success' was not found or is not a Bool", or
// the transport's or the parser's description. Without `network`, the process-wide manager
// serves the main thread; another thread (which needs an event loop) gets one per request.
void postJSON(const QString& url, const QJsonObject& body, std::function<void(const PostResult&)> done,
              QNetworkAccessManager* network = nullptr);

// Sends a usage event; fire and forget. Prints "Error: " and the description on failure.
// Does nothing while the events host or the API secret is not configured.
void sendUsageEvent(const QString& eventName);

// What sendUsageEvent does, with the endpoint and the secret given instead of the build's:
// no request and no line while either is empty.
void sendUsageEvent(const QString& eventName, const QString& endpointUrl, const QString& secret,
                    QNetworkAccessManager* network = nullptr);

// Sends each event with sendUsageEvent(eventName).
class NetworkUsageEventSender final : public UsageEventSender {
public:
    void send(const QString& eventName) override { sendUsageEvent(eventName); }
};

// The build's events endpoint ("https://<host>/drovelantern/api/v1/events.php"), empty when
// the host or the secret is not configured.
QString usageEventsUrl();
// The events endpoint of `host`, empty when `host` or `secret` is empty.
QString usageEventsUrl(const QString& host, const QString& secret);

} // namespace vemo
