// The credential-free image loader over loopback HTTP: what it sends, which addresses and
// redirects it follows, its size cap, its time-outs and its cache for the run.

#include "core/network/image_loader.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

Response picture(QByteArray body = QByteArrayLiteral("\x89PNG picture bytes"))
{
    Response r;
    r.contentType = "image/png";
    r.body = std::move(body);
    return r;
}

Response redirectTo(const QString &location, int status = 302)
{
    Response r;
    r.status = status;
    r.contentType = QByteArray();
    r.headers = {{"Location", location.toUtf8()}};
    return r;
}

// A bare TCP listener: answers every connection with `reply` written as is (or nothing), and
// counts the connections. For answers the scripted server cannot give (no Content-Length) and
// for seeing that a connection was made at all (a TLS handshake is no HTTP request).
class RawServer : public QObject {
public:
    explicit RawServer(QByteArray reply = {}) : _reply(std::move(reply))
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                ++connections;
                if (_reply.isEmpty())
                    continue;  // hold it open: the client gives up on its own
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write(_reply);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return _server.serverPort(); }
    int connections = 0;

private:
    QTcpServer _server;
    QByteArray _reply;
};

} // namespace

class TestImageLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        _server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(_server->listen());
    }

    void sendsNothingButTheRequest()
    {
        ImageLoader loader;
        _server->setResponse(QStringLiteral("/a.png"), picture());
        const auto bytes = awaitTask(loader.load(_server->url(QStringLiteral("/a.png"))));
        QVERIFY_OK(bytes);
        QCOMPARE(*bytes, std::optional<QByteArray>(picture().body));
        const auto requests = _server->requestsTo(QStringLiteral("/a.png"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        for (const char *header : {"Authorization", "Cookie", "X-Device-Platform", "X-Device-Model", "X-OS-Version",
                                   "X-App-Version", "X-Device-Id"})
            QVERIFY2(!requests[0].header(header), header);
    }

    void keepsAnswersForTheRun()
    {
        ImageLoader loader;
        _server->setResponse(QStringLiteral("/a.png"), picture());
        _server->setResponse(QStringLiteral("/gone.png"), Response::text("no", 404));
        const QString a = _server->url(QStringLiteral("/a.png"));
        const QString gone = _server->url(QStringLiteral("/gone.png"));

        // Two loads of one address at once share the request.
        auto first = loader.load(a);
        auto second = loader.load(a);
        QCOMPARE(awaitTask(std::move(first))->value(), picture().body);
        QCOMPARE(awaitTask(std::move(second))->value(), picture().body);
        QCOMPARE(awaitTask(loader.load(a))->value(), picture().body);
        QCOMPARE(_server->requestsTo(QStringLiteral("/a.png")).size(), 1);

        // A refusal is the server's answer too: kept.
        QCOMPARE(*awaitTask(loader.load(gone)), std::nullopt);
        QCOMPARE(*awaitTask(loader.load(gone)), std::nullopt);
        QCOMPARE(_server->requestsTo(QStringLiteral("/gone.png")).size(), 1);
        QCOMPARE(loader.requestCount(), 2);
    }

    void transportFailuresAreTriedAgain()
    {
        ImageLoader loader;
        const QString url = QStringLiteral("http://127.0.0.1:%1/a.png").arg(ScriptedHttpServer::closedPort());
        QCOMPARE(*awaitTask(loader.load(url)), std::nullopt);
        QCOMPARE(*awaitTask(loader.load(url)), std::nullopt);
        QCOMPARE(loader.requestCount(), 2);
    }

    void timesOutLikeTheApiClient()
    {
        // The API client's phases with short limits: nothing answers, so the receive limit ends it.
        ImageLoader loader(std::chrono::milliseconds(2000), std::chrono::milliseconds(50));
        _server->setResponse(QStringLiteral("/slow.png"), Response::never());
        QSignalSpy fetched(&loader, &ImageLoader::fetched);
        const auto bytes = awaitTask(loader.load(_server->url(QStringLiteral("/slow.png"))), std::chrono::seconds(10));
        QVERIFY_OK(bytes);
        QCOMPARE(*bytes, std::nullopt);
        QCOMPARE(fetched.size(), 1);
        // Not kept: the next view tries again.
        awaitTask(loader.load(_server->url(QStringLiteral("/slow.png"))), std::chrono::seconds(10));
        QCOMPARE(loader.requestCount(), 2);
    }

    void refusesAddressesThatAreNotHttp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("a local file") << "file:///etc/hostname";
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.png";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
        QTest::newRow("no host") << "http:///a.png";
        QTest::newRow("not an address") << "::not a url::";
    }

    void refusesAddressesThatAreNotHttp()
    {
        QFETCH(QString, url);
        ImageLoader loader;
        QCOMPARE(*awaitTask(loader.load(url)), std::nullopt);
        QCOMPARE(loader.requestCount(), 0);
    }

    void followsRedirectsOnlyToHttps()
    {
        ImageLoader loader;
        _server->setResponse(QStringLiteral("/b.png"), picture());

        // To plain http, even on the same host: refused, and the target is never asked.
        _server->setResponse(QStringLiteral("/to-http"), redirectTo(_server->url(QStringLiteral("/b.png"))));
        QCOMPARE(*awaitTask(loader.load(_server->url(QStringLiteral("/to-http")))), std::nullopt);
        QVERIFY(_server->requestsTo(QStringLiteral("/b.png")).isEmpty());

        // To another scheme: refused, nothing read.
        _server->setResponse(QStringLiteral("/to-file"), redirectTo(QStringLiteral("file:///etc/hostname"), 307));
        QCOMPARE(*awaitTask(loader.load(_server->url(QStringLiteral("/to-file")))), std::nullopt);

        // To https: followed (a connection to the target is made).
        RawServer tls;
        _server->setResponse(QStringLiteral("/to-https"),
                             redirectTo(QStringLiteral("https://127.0.0.1:%1/b.png").arg(tls.port()), 301));
        ImageLoader impatient(std::chrono::milliseconds(2000), std::chrono::milliseconds(300));
        awaitTask(impatient.load(_server->url(QStringLiteral("/to-https"))), std::chrono::seconds(10));
        QCOMPARE(tls.connections, 1);
    }

    void capsTheBody_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared");  // with a Content-Length
        QTest::addColumn<bool>("kept");
        QTest::newRow("at the cap") << ImageLoader::kMaxBytes << true << true;
        QTest::newRow("one byte over, declared") << ImageLoader::kMaxBytes + 1 << true << false;
        QTest::newRow("over, undeclared") << 2 * ImageLoader::kMaxBytes << false << false;
        QTest::newRow("small, undeclared") << qint64(1000) << false << true;
    }

    void capsTheBody()
    {
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(bool, kept);
        const QByteArray body(size, 'x');
        ImageLoader loader;
        std::optional<std::optional<QByteArray>> got;
        if (declared) {
            _server->setResponse(QStringLiteral("/big.png"), picture(body));
            got = *awaitTask(loader.load(_server->url(QStringLiteral("/big.png"))));
        } else {
            RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + body);
            got = *awaitTask(loader.load(QStringLiteral("http://127.0.0.1:%1/big.png").arg(raw.port())));
        }
        QCOMPARE(got->has_value(), kept);
        if (kept)
            QCOMPARE(got->value().size(), size);
    }

private:
    std::unique_ptr<ScriptedHttpServer> _server;
};

QTEST_GUILESS_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
