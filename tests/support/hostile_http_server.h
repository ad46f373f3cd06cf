#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>

class QTcpServer;
class QTcpSocket;

// A loopback HTTP/1.1 server that answers the way a broken or malicious server does: garbage
// bodies, endless or dripping bodies, connections dropped or reset. Each path has its answer; other
// paths get the default one. Every answer closes the connection.
class HostileHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        whole,   // head and body as given, then close
        drip,    // the head, then the body one byte per `dripInterval`, round and round, never ending
        endless, // the head, then `endlessBytes` of filler as fast as the client takes them
        dropMidBody,  // the head announcing the whole body, half of the body, then close
        resetBeforeStatus,  // read the request, then reset the connection (TCP RST)
    };

    struct Answer {
        Mode mode = Mode::whole;
        QByteArray head;  // status line and headers, without the blank line; Content-Length is added
                          // for `whole` and `dropMidBody`
        QByteArray body;
        qint64 endlessBytes = 0;
        bool declareLength = false;  // endless: announce the length
        std::chrono::milliseconds dripInterval{100};

        static Answer json(QByteArray body, int status = 200);
        static Answer raw(QByteArray head, QByteArray body);
    };

    explicit HostileHttpServer(QObject *parent = nullptr);
    ~HostileHttpServer() override;

    bool listen();
    quint16 port() const;
    QString origin() const;

    void setAnswer(const QString &path, Answer answer) { _byPath.insert(path, std::move(answer)); }
    void setDefaultAnswer(Answer answer) { _default = std::move(answer); }

    // Paths of the requests received so far, oldest first.
    QStringList paths;
    // Bytes of filler written by endless answers so far.
    qint64 endlessWritten = 0;

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Answer &answer);

    QTcpServer *_server;
    QHash<QString, Answer> _byPath;
    Answer _default;
    QHash<QTcpSocket *, QByteArray> _buffers;
};
