#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vemo {

// One running Vemo per store folder, so two capture engines never write one store. The first
// process locks the file "vemo.lock" in the folder and listens on a local socket private to
// the user; a later process finds the lock taken, asks the first one to show its main window
// and ends. The lock is the system's lock on that file, which ends with its process: whatever
// the file holds, or whatever stands in its place, a lock that no running process holds is
// taken over.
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

    // The local socket's path: in $XDG_RUNTIME_DIR when that is a folder private to the user,
    // else in the store's folder; its name derives from the folder.
    QString serverName() const { return m_serverName; }

signals:
    // Another launch asked this instance to show its main window.
    void activationRequested();

private:
    QString m_folder;
    QString m_serverName;
    int m_lockDescriptor = -1;
    QLocalServer m_server;
};

} // namespace vemo
