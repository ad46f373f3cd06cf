// The limits every HTTP exchange of the client runs under, over loopback: how a transfer ends
// (time-outs, the size cap, the caller's abort), when a body counts as cut short, and that an
// answer far over the cap costs no more memory than the cap and a little.

#include "core/network/transfer_guard.h"
#include "support/await_task.h"
#include "support/hostile_http_server.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Answer = HostileHttpServer::Answer;
using Mode = HostileHttpServer::Mode;
using Ending = Transfer::Ending;

Q_DECLARE_METATYPE(Transfer::Ending)
Q_DECLARE_METATYPE(HostileHttpServer::Answer)

namespace {

// What a transfer came to, as the tests compare it.
struct Outcome {
    Ending ending = Ending::finished;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    qsizetype bodySize = 0;
    bool cutShort = false;
};

QCoro::Task<Outcome> run(QNetworkReply *reply, TransferLimits limits)
{
    const Transfer transfer = co_await guardTransfer(reply, limits);
    Outcome outcome;
    outcome.ending = transfer.ending;
    outcome.error = transfer.reply->error();
    outcome.status = transfer.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.bodySize = transfer.body.size();
    if (transfer.ending == Ending::finished)
        outcome.cutShort = transfer.cutShort();
    co_return outcome;
}

QNetworkRequest plainRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

// A listener that accepts every connection and never says a word: neither an HTTP answer nor a
// TLS handshake.
class SilentServer {
public:
    SilentServer() { _server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return _server.serverPort(); }

private:
    QTcpServer _server;
};

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Serves one answer from a thread of its own, so it writes whenever the client's connection takes
// bytes, whatever the test's thread does: the status line, then (once the test says go) `bodyBytes`
// of filler with no length, as fast as the client reads. It holds one small chunk; what waits in
// the kernel's socket buffers is no part of the process's resident memory, which is the client's.
// (A small send buffer would slow loopback to a crawl: about 2 MB/s.)
class EndlessWriter {
public:
    explicit EndlessWriter(qint64 bodyBytes) : _bodyBytes(bodyBytes)
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(_listener, 1) == 0
            && ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }

    ~EndlessWriter()
    {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
            _changed.notify_all();
        }
        ::shutdown(_listener, SHUT_RDWR);
        _thread.join();
        ::close(_listener);
    }

    quint16 port() const { return _port; }
    qint64 written() const { return _written; }

    // Lets the body follow the head.
    void go()
    {
        std::lock_guard lock(_mutex);
        _go = true;
        _changed.notify_all();
    }

    // Returns once the whole body is out or the client has taken nothing for a while: it has
    // stopped reading, and only its buffers hold what was sent.
    void waitUntilDoneOrStalled()
    {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, 120s, [this] { return _done || _stalled; });
    }

private:
    void serve()
    {
        const int connection = ::accept(_listener, nullptr, nullptr);
        if (connection < 0) {
            finish(false);
            return;
        }
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        ::send(connection, head.constData(), head.size(), MSG_NOSIGNAL);
        {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [this] { return _go || _stop; });
        }
        const QByteArray chunk(64 * 1024, 'x');
        while (!_stop && _written < _bodyBytes) {
            pollfd ready{connection, POLLOUT, 0};
            if (::poll(&ready, 1, 300) == 0) {
                finish(true);  // the client takes nothing: its buffers are full
                continue;
            }
            const ssize_t n = ::send(connection, chunk.constData(), qMin<qint64>(chunk.size(), _bodyBytes - _written),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;  // the client closed the connection
            if (n > 0)
                _written += n;
        }
        ::close(connection);
        finish(false);
    }

    void finish(bool stalled)
    {
        std::lock_guard lock(_mutex);
        (stalled ? _stalled : _done) = true;
        _changed.notify_all();
    }

    qint64 _bodyBytes;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic<qint64> _written = 0;
    std::atomic<bool> _stop = false;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _go = false;
    bool _done = false;
    bool _stalled = false;
    std::thread _thread;
};

} // namespace

class TestTransferGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: the peak resident size of the process is measured, and nothing large has run yet.
    void answerFarOverTheCapCostsTheCap_data();
    void answerFarOverTheCapCostsTheCap();
    void endings_data();
    void endings();
    void callerAbortEndsAsFinished();
    void bodyCutShort_data();
    void bodyCutShort();
};

// Qt's network thread reads ahead of the application thread. Without a bound on what it may
// read ahead, a fast server fills the memory with what the size check would refuse moments
// later. Here the application thread stops at the answer's head until the server can write no
// more, which shows how far the client reads ahead. Qt starts a request with a body later than
// one without, so both are asked.
void TestTransferGuard::answerFarOverTheCapCostsTheCap_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST with a body") << QByteArray("POST");
}

void TestTransferGuard::answerFarOverTheCapCostsTheCap()
{
    QFETCH(QByteArray, method);
    constexpr qint64 kCap = 4 * 1024 * 1024;
    constexpr qint64 kAnswer = 100'000'000;
    QNetworkAccessManager network;
    const TransferLimits limits{10s, 10s, kCap};

    // One small exchange first: it starts the manager's thread and the allocations of a first use.
    HostileHttpServer small;
    QVERIFY(small.listen());
    small.setDefaultAnswer(Answer::json("{}"));
    const auto warm = awaitTask(run(network.sendCustomRequest(plainRequest(small.origin() + "/warm"), method, "{}"),
                                    limits));
    QVERIFY_OK(warm);
    QCOMPARE(warm->bodySize, 2);

    EndlessWriter writer(kAnswer);
    QVERIFY(writer.port() != 0);
    // The kernel's peak mark starts again from the present size (where it can; else it holds the
    // process's peak so far, which has been small).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const qint64 before = statusKiB("VmRSS");

    const QString url = QStringLiteral("http://127.0.0.1:%1/big").arg(writer.port());
    QNetworkReply *reply = network.sendCustomRequest(plainRequest(url), method, method == "GET" ? "" : "{}");
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply,
        [&writer] {
            writer.go();
            writer.waitUntilDoneOrStalled();
        },
        Qt::SingleShotConnection);
    const auto outcome = awaitTask(run(reply, limits), 120s);
    QVERIFY_OK(outcome);
    QCOMPARE(outcome->ending, Ending::tooLarge);
    QCOMPARE(outcome->bodySize, 0);
    QVERIFY2(writer.written() < kAnswer, "the client read the whole answer");

#ifdef MEROVANE_SANITIZE
    QSKIP("AddressSanitizer keeps freed blocks resident (its quarantine): the resident size is no measure here");
#endif
    const qint64 riseKiB = statusKiB("VmHWM") - before;
    qInfo("peak rise %lld KiB for a %lld KiB cap; the server wrote %lld KiB", riseKiB, kCap / 1024,
          writer.written() / 1024);
    QVERIFY2(before > 0 && riseKiB < (kCap + 4 * 1024 * 1024) / 1024, qPrintable(QString::number(riseKiB)));
}

void TestTransferGuard::endings_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("tls");  // asked as https (the server never does the handshake)
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<qsizetype>("bodySize");  // -1: whatever arrived
    QTest::addColumn<bool>("cutShort");

    constexpr qint64 cap = 64 * 1024;
    QTest::newRow("small body") << Answer::json(R"({"a":1})") << false << Ending::finished << qsizetype(7) << false;
    // Qt reports an error status as the reply's error: no body of such an answer counts as whole.
    QTest::newRow("error status, its body kept") << Answer::json(R"({"detail":"no"})", 404) << false << Ending::finished
                                                 << qsizetype(15) << true;
    QTest::newRow("body at the cap") << Answer::json(QByteArray(cap, 'x')) << false << Ending::finished
                                     << qsizetype(cap) << false;
    QTest::newRow("declared over the cap") << Answer::json(QByteArray(cap + 1, 'x')) << false << Ending::tooLarge
                                           << qsizetype(0) << false;
    Answer endless = Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json", {});
    endless.mode = Mode::endless;
    endless.endlessBytes = 256 * 1024 * 1024;
    QTest::newRow("undeclared, over the cap") << endless << false << Ending::tooLarge << qsizetype(0) << false;
    Answer drop = Answer::json(QByteArray(1000, 'x'));
    drop.mode = Mode::dropMidBody;
    QTest::newRow("dropped mid-body") << drop << false << Ending::finished << qsizetype(-1) << true;
    // A byte every 100 ms never pauses for the receive limit: only the whole answer's limit ends it.
    Answer drip = Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json", "x");
    drip.mode = Mode::drip;
    drip.dripInterval = 100ms;
    QTest::newRow("dripping for ever") << drip << false << Ending::receiveTimeout << qsizetype(0) << false;
    QTest::newRow("no answer") << Answer() << false << Ending::receiveTimeout << qsizetype(0) << false;
    QTest::newRow("no TLS handshake") << Answer() << true << Ending::connectTimeout << qsizetype(0) << false;
}

void TestTransferGuard::endings()
{
    QFETCH(Answer, answer);
    QFETCH(bool, tls);
    QFETCH(Ending, ending);
    QFETCH(qsizetype, bodySize);
    QFETCH(bool, cutShort);

    HostileHttpServer server;
    QVERIFY(server.listen());
    server.setDefaultAnswer(answer);
    SilentServer silent;
    const bool answers = !answer.head.isEmpty();
    QString url = server.origin() + "/a";
    if (!answers)
        url = QStringLiteral("%1://127.0.0.1:%2/a").arg(tls ? "https" : "http").arg(silent.port());

    // The time-outs long enough for a loaded machine where the answer comes, short where it does not.
    const bool timesOut = ending == Ending::connectTimeout || ending == Ending::receiveTimeout;
    TransferLimits limits{timesOut ? 500ms : 20s, timesOut ? 500ms : 20s, 64 * 1024};
    QNetworkAccessManager network;
    const auto outcome = awaitTask(run(network.get(plainRequest(url)), limits), 60s);
    QVERIFY_OK(outcome);
    QCOMPARE(outcome->ending, ending);
    if (bodySize >= 0)
        QCOMPARE(outcome->bodySize, bodySize);
    QCOMPARE(outcome->cutShort, cutShort);
    if (answer.mode == Mode::endless)
        QVERIFY2(server.endlessWritten < answer.endlessBytes, "the client read the whole answer");
}

// A caller that aborts the reply itself (a redirect it refuses, say) gets it back finished, with
// Qt's cancellation, and nothing of the body.
void TestTransferGuard::callerAbortEndsAsFinished()
{
    HostileHttpServer server;
    QVERIFY(server.listen());
    Answer drip = Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json", "x");
    drip.mode = Mode::drip;
    server.setDefaultAnswer(drip);
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(plainRequest(server.origin() + "/a"));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, &QNetworkReply::abort);
    const auto outcome = awaitTask(run(reply, TransferLimits{20s, 20s, 1024}));
    QVERIFY_OK(outcome);
    QCOMPARE(outcome->ending, Ending::finished);
    QCOMPARE(outcome->error, QNetworkReply::OperationCanceledError);
    QCOMPARE(outcome->bodySize, 0);
}

namespace {

// A reply as Qt finishes it: headers and an error, nothing to read (the body's size is given apart).
class FinishedReply : public QNetworkReply {
public:
    FinishedReply(const QList<QPair<QByteArray, QByteArray>> &headers, NetworkError error)
    {
        for (const auto &[name, value] : headers)
            setRawHeader(name, value);
        setError(error, QString());
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setFinished(true);
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

} // namespace

// Qt's HTTP channel sometimes finishes a reply cut short without an error, when it sees the
// connection closed before it reads on (a race: about one drop in a thousand, more under the
// sanitizers). Only the declared length can tell then.
void TestTransferGuard::bodyCutShort_data()
{
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<bool>("cut");

    const Headers declared{{"Content-Length", "47"}};
    const int none = QNetworkReply::NoError;
    QTest::newRow("the whole declared body") << declared << none << qint64(47) << false;
    QTest::newRow("fewer bytes than declared") << declared << none << qint64(23) << true;
    QTest::newRow("none of the declared bytes") << declared << none << qint64(0) << true;
    QTest::newRow("no length declared") << Headers() << none << qint64(23) << false;
    QTest::newRow("an empty body declared") << Headers{{"Content-Length", "0"}} << none << qint64(0) << false;
    // Qt hands on a coded body decoded: its bytes do not compare with the declared length.
    QTest::newRow("a coded body") << Headers{{"Content-Length", "47"}, {"Content-Encoding", "gzip"}} << none
                                  << qint64(23) << false;
    QTest::newRow("the connection failed") << declared << int(QNetworkReply::RemoteHostClosedError) << qint64(47)
                                           << true;
}

void TestTransferGuard::bodyCutShort()
{
    QFETCH(Headers, headers);
    QFETCH(int, error);
    QFETCH(qint64, received);
    QFETCH(bool, cut);

    const FinishedReply reply(headers, QNetworkReply::NetworkError(error));
    QCOMPARE(::bodyCutShort(reply, received), cut);
}

QTEST_GUILESS_MAIN(TestTransferGuard)
#include "tst_transfer_guard.moc"
