#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace vemo {

// One running Vemo per store folder, so two capture engines never write one store. The first
// process holds a lock file in the folder and listens on a local socket private to the user;
// a later process finds the lock taken, asks the first one to show its main window and ends.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // `folder` is the store's folder; it is made (mode 0700) when missing.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance (or when no lock can be made at all, so
    // that the store's own error decides); false when another process holds the lock.
    bool acquire();
    // Asks the running instance to show its main window; false when it could not be reached.
    bool activateRunningInstance(int timeoutMilliseconds = 3000);

    // The local socket's name, derived from the user and the folder.
    QString serverName() const { return m_serverName; }

signals:
    // Another launch asked this instance to show its main window.
    void activationRequested();

private:
    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace vemo
