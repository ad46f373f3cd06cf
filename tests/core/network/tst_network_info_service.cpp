#include "core/network/network_info_service.h"

#include "support/scripted_http_server.h"
#include "support/await_task.h"

#include <QtTest>

using Response = ScriptedHttpServer::Response;

// Lets a whole Response travel as a test-data column through addColumn and QFETCH. The macro must
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ScriptedHttpServer::Response)

namespace {

const QString jsonPath = QStringLiteral("/ip/json");
const QString textPath = QStringLiteral("/ip/text");

// Short enough for a quick test, long enough for a loopback answer on a busy machine.
constexpr std::chrono::milliseconds shortTimeout{300};
constexpr std::chrono::milliseconds ampleTimeout{5000};

QString closedUrl(const QString &path)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(ScriptedHttpServer::closedPort()) + path;
}

} // namespace

class NetworkInfoServiceTest : public QObject {
    Q_OBJECT

private:
    // Replaced before each test function and each data row, so the request counts below start from
    // zero.
    std::unique_ptr<ScriptedHttpServer> server;

    // The temporary shared pointer lives to the end of the full expression, which keeps the
    // service alive while awaitTask waits.
    QString fetch(const QString &jsonUrl, const QString &textUrl, std::chrono::milliseconds timeout = ampleTimeout)
    {
        return awaitTask(std::make_shared<NetworkInfoService>(jsonUrl, textUrl, timeout)->fetchPublicIp()).get();
    }

    QString fetchFromServer(std::chrono::milliseconds timeout = ampleTimeout)
    {
        return fetch(server->url(jsonPath), server->url(textPath), timeout);
    }

private Q_SLOTS:
    // Qt Test skips the test function when a check in here fails, so no test runs without a
    // listening server.
    void init()
    {
        server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(server->listen());
    }

    void cleanup() { server.reset(); }

    void takesTheJsonAnswerUnchanged()
    {
        // The blanks around the address show that the JSON value is passed on untrimmed, unlike
        // the text answer.
        server->setResponse(jsonPath, Response::json(R"({"ip":" 203.0.113.7 ","country":"HU"})"));
        server->setResponse(textPath, Response::text("198.51.100.1\n"));

        QCOMPARE(fetchFromServer(), QStringLiteral(" 203.0.113.7 "));

        QCOMPARE(server->requestsTo(textPath).size(), 0);
        const auto requests = server->requestsTo(jsonPath);
        QCOMPARE(requests.size(), 1);
        const ScriptedHttpServer::Request &request = requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        // The address handed in has no query, so the service itself adds format=json.
        QCOMPARE(request.query.queryItemValue(QStringLiteral("format")), QStringLiteral("json"));
        QCOMPARE(request.query.queryItems().size(), 1);
        // The echo services learn nothing about the installation or the account.
        for (const char *name : {"Authorization", "X-Device-Platform", "X-Device-Model", "X-OS-Version",
                                 "X-App-Version", "X-Device-Id"})
            QVERIFY2(!request.header(name), name);
    }

    void fallsBackToTheTextService_data()
    {
        QTest::addColumn<Response>("jsonAnswer");
        QTest::newRow("ip is a number") << Response::json(R"({"ip":123})");
        QTest::newRow("ip is null") << Response::json(R"({"ip":null})");
        QTest::newRow("ip is a list") << Response::json(R"({"ip":["1.2.3.4"]})");
        QTest::newRow("ip missing") << Response::json(R"({"address":"1.2.3.4"})");
        QTest::newRow("list body") << Response::json(R"(["1.2.3.4"])");
        QTest::newRow("string body") << Response::json(R"("1.2.3.4")");
        QTest::newRow("empty body") << Response::json("");
        QTest::newRow("malformed JSON") << Response::json(R"({"ip":"1.2.3.4")");
        // The body would pass if declared as JSON; sent as text it is not parsed.
        QTest::newRow("object sent as text") << Response::text(R"({"ip":"1.2.3.4"})");
        // The body is valid here and in the next row: the status alone rules it out.
        QTest::newRow("server error") << Response::json(R"({"ip":"1.2.3.4"})", 500);
        QTest::newRow("not found") << Response::json(R"({"ip":"1.2.3.4"})", 404);
    }

    void fallsBackToTheTextService()
    {
        QFETCH(Response, jsonAnswer);
        server->setResponse(jsonPath, jsonAnswer);
        server->setResponse(textPath, Response::text("198.51.100.1\n"));

        QCOMPARE(fetchFromServer(), QStringLiteral("198.51.100.1"));

        QCOMPARE(server->requestsTo(jsonPath).size(), 1);
        const auto textRequests = server->requestsTo(textPath);
        QCOMPARE(textRequests.size(), 1);
        QCOMPARE(textRequests.first().method, QByteArray("GET"));
        QVERIFY(textRequests.first().query.isEmpty());
        QVERIFY(!textRequests.first().header("Authorization"));
        QVERIFY(!textRequests.first().header("X-Device-Id"));
    }

    void aLongRedirectChainEndsAtTheTextService()
    {
        // Six redirects before the JSON answer: more than the client follows (Qt alone would
        // follow 50).
        for (int i = 0; i < 6; ++i) {
            // Hop i points to hop i + 1, so /hop/0 leads to /hop/1 and /hop/5 to /hop/6.
            Response redirect = Response::text(QByteArray(), 302);
            redirect.headers = {{"Location", "/hop/" + QByteArray::number(i + 1)}};
            server->setResponse(QStringLiteral("/hop/%1").arg(i), redirect);
        }
        server->setResponse(QStringLiteral("/hop/6"), Response::json(R"({"ip":"203.0.113.9"})"));
        server->setResponse(textPath, Response::text("198.51.100.1\n"));

        QCOMPARE(fetch(server->url(QStringLiteral("/hop/0")), server->url(textPath)), QStringLiteral("198.51.100.1"));
        // Five redirects are followed, from /hop/0 to /hop/5; the sixth, to /hop/6, is not.
        QVERIFY(!server->requestsTo(QStringLiteral("/hop/5")).isEmpty());
        QVERIFY(server->requestsTo(QStringLiteral("/hop/6")).isEmpty());
    }

    void readsTheTextService_data()
    {
        QTest::addColumn<Response>("textAnswer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing line break") << Response::text("198.51.100.1\n") << "198.51.100.1";
        QTest::newRow("blanks around") << Response::text(" \t198.51.100.1 \r\n") << "198.51.100.1";
        QTest::newRow("IPv6") << Response::text("2001:db8::1\n") << "2001:db8::1";
        // The text is not checked for being an address, only trimmed.
        QTest::newRow("not an address") << Response::text("hello there\n") << "hello there";
        QTest::newRow("empty body") << Response::text("") << "0.0.0.0";
        // Nothing is left after trimming, which counts as no answer.
        QTest::newRow("blanks only") << Response::text(" \n") << "0.0.0.0";
        QTest::newRow("server error") << Response::text("198.51.100.1", 503) << "0.0.0.0";
        QTest::newRow("JSON string") << Response::json(R"("198.51.100.1")") << "198.51.100.1";
        QTest::newRow("malformed JSON") << Response::json("{198") << "0.0.0.0";
        // A JSON null is no value, while the same four letters sent as text in the next row come
        // back as they are.
        QTest::newRow("JSON null") << Response::json("null") << "0.0.0.0";
        QTest::newRow("the word null as text") << Response::text("null") << "null";
    }

    void readsTheTextService()
    {
        QFETCH(Response, textAnswer);
        QFETCH(QString, expected);
        server->setResponse(textPath, textAnswer);
        // The JSON address refuses the connection, so the text answer alone decides the result.
        QCOMPARE(fetch(closedUrl(jsonPath), server->url(textPath)), expected);
        QCOMPARE(server->requestsTo(textPath).size(), 1);
    }

    void bothRefusingGivesTheNullAddress()
    {
        QCOMPARE(fetch(closedUrl(jsonPath), closedUrl(textPath)), QStringLiteral("0.0.0.0"));
    }

    void aSilentJsonServiceTimesOut()
    {
        server->setResponse(jsonPath, Response::never());
        server->setResponse(textPath, Response::text("198.51.100.1\n"));
        // The JSON request uses up its 300 ms, yet the text service is still asked and answers.
        QCOMPARE(fetchFromServer(shortTimeout), QStringLiteral("198.51.100.1"));
        QCOMPARE(server->requestsTo(jsonPath).size(), 1);  // no retry
        QCOMPARE(server->requestsTo(textPath).size(), 1);
    }

    void bothSilentGivesTheNullAddress()
    {
        server->setResponse(jsonPath, Response::never());
        server->setResponse(textPath, Response::never());
        QCOMPARE(fetchFromServer(shortTimeout), QStringLiteral("0.0.0.0"));
        // One request for each service: a time-out starts no second round.
        QCOMPARE(server->requests().size(), 2);
    }
};

QTEST_GUILESS_MAIN(NetworkInfoServiceTest)
#include "tst_network_info_service.moc"
