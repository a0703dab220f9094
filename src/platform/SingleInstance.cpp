#include "platform/SingleInstance.h"

#include "model/Output.h"
#include "model/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");

// $XDG_RUNTIME_DIR when it is what the desktop promises, a folder of this user that no one else
// may enter; else the store's folder, which is as private. Never the shared /tmp, where another
// user could take the name first.
QString socketFolder(const QString& storeFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    return storeFolder;
}

// Whatever stands in the lock file's place (a folder, a link) is no lock: it is cleared away.
int openLockFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode))
            QDir(path).removeRecursively();
        else
            ::unlink(native.constData());
    }
    if (!makePrivateFile(path))
        return -1;
    // Close-on-exec: a program Vemo starts must not hold the lock after Vemo has ended.
    return ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder)
{
    const QByteArray digest =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_serverName = socketFolder(folder) + QStringLiteral("/vemo-%1").arg(QString::fromLatin1(digest));
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request may arrive in pieces: answer it once its line is whole.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kShowRequest.size())
                        socket->disconnectFromServer();
                    return;
                }
                if (socket->readLine() == kShowRequest)
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    // The file stays: removing it would let a process that opened it just before lock a file
    // that a third one no longer finds.
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
}

bool SingleInstance::acquire()
{
    if (makePrivateFolders(m_folder))
        m_lockDescriptor = openLockFile(m_folder + QStringLiteral("/vemo.lock"));
    // The system's lock ends with the process that holds it: one that is taken belongs to a
    // running instance, whatever the file says.
    if (m_lockDescriptor >= 0 && ::flock(m_lockDescriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool isTaken = errno == EWOULDBLOCK;
        ::close(m_lockDescriptor);
        m_lockDescriptor = -1;
        if (isTaken)
            return false;
    }
    if (m_lockDescriptor < 0) {
        printLine(QStringLiteral("Could not create the instance lock in %1").arg(m_folder));
        return true;
    }
    // A socket left by an instance that crashed would make listen() fail.
    QLocalServer::removeServer(m_serverName);
    if (!m_server.listen(m_serverName))
        printLine(m_server.errorString());
    return true;
}

bool SingleInstance::activateRunningInstance(int timeoutMilliseconds)
{
    // The running instance may still be starting: it takes the lock before it listens.
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(kShowRequest);
            const bool written = socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return written;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

} // namespace vemo
