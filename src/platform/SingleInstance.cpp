#include "platform/SingleInstance.h"

#include "model/Output.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");

void makePrivateFolder(const QString& folder)
{
    if (QFileInfo::exists(folder))
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder)
{
    const QByteArray digest =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_serverName = QStringLiteral("vemo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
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
}

bool SingleInstance::acquire()
{
    makePrivateFolder(m_folder);
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/vemo.lock"));
    // A live instance may run for months: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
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
