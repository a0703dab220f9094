#include "platform/Updater.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>

namespace vemo {

namespace {

constexpr qint64 kMaximumFeedSize = 64 * 1024;
constexpr int kTimeoutMilliseconds = 30 * 1000;

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

std::optional<QList<int>> versionParts(const QString& version)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    if (!pattern.match(version).hasMatch())
        return std::nullopt;
    QList<int> parts;
    for (const QString& part : version.split(QLatin1Char('.')))
        parts.append(part.toInt());
    return parts;
}

} // namespace

std::optional<UpdateFeed> parseUpdateFeed(const QByteArray& json, QString* errorDescription)
{
    const auto fail = [&](const QString& reason) -> std::optional<UpdateFeed> {
        if (errorDescription)
            *errorDescription = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("The update feed is not a JSON object"));
    const QJsonObject object = document.object();
    const QString version = object.value(QLatin1String("version")).toString();
    if (!versionParts(version))
        return fail(QStringLiteral("The update feed has no valid version"));
    UpdateFeed feed;
    feed.version = version;
    const QUrl url(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    if (isHttps(url))
        feed.url = url;
    return feed;
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    for (qsizetype i = 0; i < qMax(left->size(), right->size()); ++i) {
        const int x = left->value(i);
        const int y = right->value(i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Updater::Updater(QObject* parent) : Updater(QStringLiteral(VEMO_UPDATE_FEED), QStringLiteral(VEMO_VERSION), parent) {}

Updater::Updater(const QString& feedUrl, const QString& currentVersion, QObject* parent)
    : QObject(parent),
      m_feedUrl(feedUrl, QUrl::StrictMode),
      m_currentVersion(currentVersion)
{
}

bool Updater::hasUsableFeed() const { return isHttps(m_feedUrl); }

void Updater::start()
{
    m_isStarted = true;
    setCanCheckForUpdates(hasUsableFeed() && !m_isChecking);
}

void Updater::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged(value);
}

void Updater::checkForUpdates()
{
    if (!m_canCheckForUpdates)
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_isChecking = true;
    setCanCheckForUpdates(false);

    QNetworkRequest request(m_feedUrl);
    request.setTransferTimeout(kTimeoutMilliseconds);
    // A redirect may not leave https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaximumFeedSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        UpdateCheckResult result;
        if (reply->error() != QNetworkReply::NoError) {
            result.errorDescription = reply->errorString();
        } else if (!isHttps(reply->url())) {
            result.errorDescription = QStringLiteral("The update feed was not served over https");
        } else if (auto feed = parseUpdateFeed(reply->read(kMaximumFeedSize), &result.errorDescription)) {
            result.feed = *feed;
            const auto order = compareVersions(feed->version, m_currentVersion);
            if (!order)
                result.errorDescription = QStringLiteral("The update feed has no valid version");
            else
                result.status =
                    *order > 0 ? UpdateCheckResult::Status::UpdateAvailable : UpdateCheckResult::Status::UpToDate;
        }
        m_isChecking = false;
        setCanCheckForUpdates(m_isStarted && hasUsableFeed());
        emit checkFinished(result);
    });
}

} // namespace vemo
