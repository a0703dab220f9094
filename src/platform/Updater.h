#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace vemo {

// What an update feed announces. The feed is a small JSON object:
// {"version": "1.2.0", "url": "https://…/download"}.
struct UpdateFeed {
    QString version;
    QUrl url; // the page where the user downloads it; https only, else empty
};

// The feed's content, or nothing (with the reason) when it is not such an object or its
// version is not a dotted number.
std::optional<UpdateFeed> parseUpdateFeed(const QByteArray& json, QString* errorDescription = nullptr);

// Compares dotted version numbers ("1.10.0" > "1.9"); missing parts count as 0. Nothing
// when either is not a dotted number.
std::optional<int> compareVersions(const QString& a, const QString& b);

struct UpdateCheckResult {
    enum class Status { UpToDate, UpdateAvailable, Failed };
    Status status = Status::Failed;
    UpdateFeed feed;
    QString errorDescription;
};

// The update check behind the "Check for Updates…" items. It can check only when the build
// names an https feed (VEMO_UPDATE_FEED) and no check is running; a check fetches the feed
// and reports whether it announces a newer version than this one. Nothing is downloaded or
// run: a newer version is only shown to the user.
class Updater final : public QObject {
    Q_OBJECT

public:
    // The build's feed and version.
    explicit Updater(QObject* parent = nullptr);
    Updater(const QString& feedUrl, const QString& currentVersion, QObject* parent = nullptr);

    // Begins answering: canCheckForUpdates becomes true when a usable feed is configured.
    void start();

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    const QUrl& feedUrl() const { return m_feedUrl; }
    const QString& currentVersion() const { return m_currentVersion; }

    // Starts one check; ignored while the updater cannot check.
    void checkForUpdates();
    void setNetworkAccessManager(QNetworkAccessManager* network) { m_network = network; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const vemo::UpdateCheckResult& result);

private:
    void setCanCheckForUpdates(bool value);
    bool hasUsableFeed() const;

    QUrl m_feedUrl;
    QString m_currentVersion;
    bool m_isStarted = false;
    bool m_isChecking = false;
    bool m_canCheckForUpdates = false;
    QNetworkAccessManager* m_network = nullptr;
};

} // namespace vemo
