#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QTcpServer;
class QTcpSocket;

// A tiny HTTP/1.1 responder on 127.0.0.1 for tests. Each request is recorded and answered with the
// response set for its path, else the next queued one, else the default (404, empty). Every answer
// closes the connection, so the client never reuses a socket between scripted answers.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;  // extra response headers
        bool hang = false;  // read the request, never answer, keep the socket open
        // 0 or more: announce the whole body, send only this many bytes of it, then close.
        qsizetype cutAfter = -1;
        bool hold = false;  // read the request and wait for releaseHeld() to answer it

        static Response json(QByteArray body, int status = 200);
        static Response text(QByteArray body, int status = 200);
        static Response never();
        // Held until the test releases it: for "while the request runs" without a time-out.
        static Response held();
    };

    struct Request {
        QByteArray method;
        QString path;     // without the query, percent-decoded
        QUrlQuery query;
        QByteArray target;  // the request line's target exactly as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (case-insensitive), or nothing.
        std::optional<QByteArray> header(const QByteArray &name) const;
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    // Listens on 127.0.0.1 at `port` (0: a free one); false when that fails.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString &path = QStringLiteral("/")) const;

    void setResponse(const QString &path, Response response);
    void enqueue(Response response);
    void setDefaultResponse(Response response);

    const QList<Request> &requests() const { return _requests; }
    // Answers every held request of `path` with `response`; the number answered.
    int releaseHeld(const QString &path, Response response);
    int heldCount(const QString &path) const;
    // The recorded requests of one path.
    QList<Request> requestsTo(const QString &path) const;

    // A port on 127.0.0.1 with nobody listening (taken and released at once): connections to it
    // are refused.
    static quint16 closedPort();

Q_SIGNALS:
    void requestReceived(const ScriptedHttpServer::Request &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    Response responseFor(const Request &request);
    static void answer(QTcpSocket *socket, const Response &response);

    QTcpServer *_server;
    QHash<QString, Response> _byPath;
    QList<Response> _queue;
    Response _default{404, "text/plain", QByteArray(), {}, false};
    QList<Request> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QList<QPair<QString, QPointer<QTcpSocket>>> _held;  // path and connection, in arrival order
};
