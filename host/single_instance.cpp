#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray activateRequest = QByteArrayLiteral("activate\n");
const QByteArray activateReply = QByteArrayLiteral("ok\n");
} // namespace

SingleInstance::SingleInstance(QString folder, QString name)
    : _folder(std::move(folder)), _name(std::move(name)), _lock(lockPath())
{
    // Only a lock whose process is gone is stale, however old it is.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (_server)
        _server->close();  // removes the socket file
}

QString SingleInstance::runtimeFolder()
{
    // $XDG_RUNTIME_DIR on Linux (private to the user); Qt makes a private one when it is unset.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const
{
    return QDir(_folder).filePath(_name + QStringLiteral(".socket"));
}

QString SingleInstance::lockPath() const
{
    return QDir(_folder).filePath(_name + QStringLiteral(".lock"));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (_folder.isEmpty() || !QDir().mkpath(_folder))
        return Claim::unavailable;
    if (!_lock.tryLock(0)) {
        if (_lock.error() == QLockFile::LockFailedError)
            return Claim::alreadyRunning;
        return Claim::unavailable;
    }
    // Under the lock nobody else listens: a socket file left here is from a process that died.
    QLocalServer::removeServer(socketPath());
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!_server->listen(socketPath())) {
        // The lock still keeps a second client away; it just cannot raise this window.
        qWarning().noquote() << QStringLiteral("Cannot listen on %1: %2").arg(socketPath(), _server->errorString());
    }
    return Claim::first;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort();  // not one of ours
                return;
            }
            const QByteArray line = socket->readLine();
            if (line == activateRequest) {
                Q_EMIT activationRequested();
                socket->write(activateReply);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::activateRunning(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // The running process may hold the lock but not listen yet: try again until the deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(activateRequest);
            if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            while (!socket.canReadLine()) {
                if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            return socket.readLine() == activateReply;
        }
        QThread::msleep(50);
    }
    return false;
}
