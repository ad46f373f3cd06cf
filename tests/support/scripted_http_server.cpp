/*
 * Gathers the bytes of each loopback connection until one full request is in, records and
 * announces it, then picks a scripted response and writes it, parks the socket or stays silent. A
 * socket's entry in the buffer table doubles as its state: it exists from accept until the request
 * is parsed, and without it further input is ignored. Parked sockets wait in a list until
 * releaseHeld() answers them by path. All of this runs on socket signals, so requests are served
 * only while an event loop turns.
 */
#include "support/scripted_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

ScriptedHttpServer::Response ScriptedHttpServer::Response::json(QByteArray body, int status)
{
    return Response{status, "application/json", std::move(body), {}, false};
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::text(QByteArray body, int status)
{
    return Response{status, "text/plain", std::move(body), {}, false};
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::never()
{
    // Status 0 never reaches the wire, because `hang` keeps onReadyRead() from calling answer().
    return Response{0, QByteArray(), QByteArray(), {}, true};
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::held()
{
    Response response;
    response.hold = true;
    return response;
}

std::optional<QByteArray> ScriptedHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent) : QObject(parent), _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

bool ScriptedHttpServer::listen(quint16 port)
{
    return _server->listen(QHostAddress::LocalHost, port);
}

quint16 ScriptedHttpServer::port() const
{
    return _server->serverPort();
}

QString ScriptedHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

void ScriptedHttpServer::setResponse(const QString &path, Response response)
{
    _byPath.insert(path, std::move(response));
}

void ScriptedHttpServer::enqueue(Response response)
{
    _queue.append(std::move(response));
}

void ScriptedHttpServer::setDefaultResponse(Response response)
{
    _default = std::move(response);
}

QList<ScriptedHttpServer::Request> ScriptedHttpServer::requestsTo(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : _requests)
        if (request.path == path)
            matching.append(request);
    return matching;
}

quint16 ScriptedHttpServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9;  // discard: nobody listens there on a test machine
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void ScriptedHttpServer::onNewConnection()
{
    // One newConnection signal may stand for several pending connections, so the loop drains them
    // all.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        // The empty entry marks the socket as still owing its request; onReadyRead() ignores
        // sockets without one.
        _buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _buffers.remove(socket);
            // The socket is emitting this very signal, so its deletion has to wait for the event
            // loop. Once it is deleted, a QPointer to it in the held list reads as null.
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::onReadyRead(QTcpSocket *socket)
{
    if (!_buffers.contains(socket))
        return;  // answered already; a client has nothing more to say on this connection
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() gives an empty text for a missing part, where operator[] would be out of range.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // With the blank line found at 60 and a Content-Length of 10, the request is complete at 60 +
    // 4 + 10 = 74 bytes. Until then the buffer stays, and the next chunk parses the headers again
    // from the start. Without that header the length is 0 and the blank line ends the request.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;  // the body is still on its way
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // This invalidates `buffer`, so the body has to be copied out before it.
    _buffers.remove(socket);

    const QUrl url(QString::fromUtf8(request.target));
    request.path = url.path(QUrl::FullyDecoded);
    // The query is passed on still encoded, so that a %26 inside a value is not taken for a
    // separator between parameters.
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    _requests.append(request);
    // Emitted before the response is chosen, so a directly connected slot can still script the
    // answer to this request.
    Q_EMIT requestReceived(request);

    const Response response = responseFor(request);
    if (response.hold)
        _held.append({request.path, socket});
    else if (!response.hang)
        answer(socket, response);
}

int ScriptedHttpServer::releaseHeld(const QString &path, Response response)
{
    int answered = 0;
    // The index moves only past entries that stay, since takeAt() shifts the next one into place.
    // For path a, the list a, b, a loses its first entry at 0, skips b, then loses the last at 1.
    for (qsizetype i = 0; i < _held.size();) {
        if (_held[i].first != path) {
            ++i;
            continue;
        }
        const QPointer<QTcpSocket> socket = _held.takeAt(i).second;
        // A client that has gone away loses its entry too, but is not counted as answered.
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            answer(socket, response);
            ++answered;
        }
    }
    return answered;
}

int ScriptedHttpServer::heldCount(const QString &path) const
{
    int count = 0;
    for (const auto &[heldPath, socket] : _held)
        count += heldPath == path && socket ? 1 : 0;
    return count;
}

ScriptedHttpServer::Response ScriptedHttpServer::responseFor(const Request &request)
{
    if (auto it = _byPath.constFind(request.path); it != _byPath.constEnd())
        return *it;
    // A response set for a path is reused for each request there, while a queued one is spent.
    // Requests to a path with its own response leave the queue untouched.
    if (!_queue.isEmpty())
        return _queue.takeFirst();
    return _default;
}

void ScriptedHttpServer::answer(QTcpSocket *socket, const Response &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // The length is that of the whole body even when cutAfter shortens it: a 10-byte body cut
    // after 4 announces 10, sends 4 and closes, which the client sees as a broken transfer.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.cutAfter >= 0 ? response.body.left(response.cutAfter) : response.body;
    socket->write(out);
    socket->disconnectFromHost();  // waits for the bytes to be written
}
