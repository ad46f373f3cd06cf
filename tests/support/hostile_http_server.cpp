/*
 * Collects the bytes of each connection until a whole request is there, notes its path and sends
 * the answer set for it. The longer answers then drive themselves: drip runs on a timer and
 * endless on the socket's bytesWritten signal, both tied to the socket, so they end when it is
 * deleted. Everything runs from the event loop of the server's thread, so a test that blocks that
 * loop gets no answer.
 */
#include "support/hostile_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

namespace {

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Whatever";
}

// The filler of endless bodies: valid JSON text as far as it goes, so only the size is wrong.
const QByteArray &fillerChunk()
{
    static const QByteArray chunk = QByteArray(64 * 1024, 'x');
    return chunk;
}

} // namespace

HostileHttpServer::Answer HostileHttpServer::Answer::json(QByteArray body, int status)
{
    // The head stops before its last line break, because answer() may add headers before the blank
    // line.
    return raw(statusLine(status) + "\r\nContent-Type: application/json", std::move(body));
}

HostileHttpServer::Answer HostileHttpServer::Answer::raw(QByteArray head, QByteArray body)
{
    Answer a;
    a.head = std::move(head);
    a.body = std::move(body);
    return a;
}

HostileHttpServer::HostileHttpServer(QObject *parent) : QObject(parent), _server(new QTcpServer(this))
{
    // Until setDefaultAnswer() is called, a path without its own answer gets a 404 with an empty
    // JSON object.
    _default = Answer::json("{}", 404);
    connect(_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = _server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The buffers are keyed by the socket's address, which a later socket may get again,
            // so the entry goes with its socket.
            connect(socket, &QObject::destroyed, this, [this, socket] { _buffers.remove(socket); });
        }
    });
}

HostileHttpServer::~HostileHttpServer() = default;

bool HostileHttpServer::listen()
{
    // Port 0 picks a free port, so port() and origin() are of use only after this succeeds.
    return _server->listen(QHostAddress::LocalHost, 0);
}

quint16 HostileHttpServer::port() const
{
    return _server->serverPort();
}

QString HostileHttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HostileHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // The head is not complete yet; the bytes stay in the buffer for the next readyRead.
    if (headEnd < 0)
        return;
    // A request without a Content-Length counts as having no body.
    qsizetype length = 0;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with the head ending at 100 and a length of 20, the
    // request is whole at 124 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // The query is dropped, so "/a?b=1" is looked up as "/a".
    const QString path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
    buffer.clear();
    // A connection gets one answer; whatever the client sends after that is not handled.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    paths.append(path);
    answer(socket, _byPath.value(path, _default));
}

void HostileHttpServer::answer(QTcpSocket *socket, const Answer &a)
{
    switch (a.mode) {
    case Mode::whole:
        socket->write(a.head + "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n"
                      + a.body);
        // Closes only once the bytes written above have gone out.
        socket->disconnectFromHost();
        return;
    case Mode::dropMidBody:
        // Announces the full size but sends half: for a body of 10 bytes, 5 arrive. An odd size
        // rounds down.
        socket->write(a.head + "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n"
                      + a.body.left(a.body.size() / 2));
        socket->disconnectFromHost();
        return;
    case Mode::resetBeforeStatus: {
        // Linger 0: closing sends a reset instead of an orderly end.
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        // The socket option has to be set before this call, which gives up the descriptor.
        socket->abort();
        return;
    }
    case Mode::drip: {
        socket->write(a.head + "\r\nConnection: close\r\n\r\n");
        auto *timer = new QTimer(socket);
        const QByteArray body = a.body.isEmpty() ? QByteArray("x") : a.body;
        // Shared by all ticks of the timer: the body "abc" goes out as a, b, c, a and so on.
        auto position = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, body, position] {
            socket->write(body.mid(*position % body.size(), 1));
            ++*position;
        });
        timer->start(a.dripInterval);
        return;
    }
    case Mode::endless: {
        QByteArray head = a.head;
        if (a.declareLength)
            head += "\r\nContent-Length: " + QByteArray::number(a.endlessBytes);
        socket->write(head + "\r\nConnection: close\r\n\r\n");
        // `topUp` is copied into the connection below, so the count is shared: the direct call and
        // the signal's calls draw on the same number.
        auto remaining = std::make_shared<qint64>(a.endlessBytes);
        // Keeps about 1 MiB in flight: the client's reading, not our memory, sets the pace.
        auto topUp = [this, socket, remaining] {
            // Stops when 1 MiB is pending; the next bytesWritten signal resumes it once the socket
            // has passed some on.
            while (*remaining > 0 && socket->bytesToWrite() < 1024 * 1024
                   && socket->state() == QAbstractSocket::ConnectedState) {
                const qint64 n = qMin<qint64>(*remaining, fillerChunk().size());
                socket->write(fillerChunk().constData(), n);
                *remaining -= n;
                endlessWritten += n;
            }
            // With `endlessBytes` at 0 the first call comes straight here, and only the head is
            // sent.
            if (*remaining == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
        topUp();
        return;
    }
    }
}
