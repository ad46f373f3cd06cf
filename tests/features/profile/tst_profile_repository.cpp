/*
 * Drives ProfileRepository against a scripted HTTP server and checks both sides of each call: the
 * request that goes out, and what the caller gets for good, odd and failing answers. The data
 * tables name an operation as text; runOperation() turns it into a repository call with fixed
 * arguments and flattens the result into one string, so one test body covers nine operations.
 * init() builds a new server and registry for each row. The repository is read from the registry
 * at the moment of use, so a test sets the server's answer, or swaps the registry, before it
 * starts the operation.
 */
#include "core/network/api_exception.h"
#include "features/profile/data/profile_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QtTest>

using Response = ScriptedHttpServer::Response;

namespace {

// Runs one repository operation by name and sums its result up as text.
QCoro::Task<QString> runOperation(std::shared_ptr<ProfileRepository> repo, QString operation)
{
    // Both parameters are taken by value, so the coroutine frame holds its own copies and they
    // stay valid while the task is suspended.
    if (operation == QLatin1String("updateProfile")) {
        const User user = co_await repo->updateProfile(QStringLiteral("Új Név"));
        co_return user.fullName;
    }
    if (operation == QLatin1String("changePassword")) {
        co_await repo->changePassword(QStringLiteral("régi jelszó"), QStringLiteral("új jelszó"));
        co_return QStringLiteral("done");
    }
    if (operation == QLatin1String("changeEmail")) {
        co_await repo->changeEmail(QStringLiteral("uj@example.hu"), QStringLiteral("régi jelszó"));
        co_return QStringLiteral("done");
    }
    if (operation == QLatin1String("setupTwoFactor")) {
        const TwoFactorSetup setup = co_await repo->setupTwoFactor();
        // The separator is added even when both parts are empty: an empty setup reads "|", which
        // tells it apart from an empty result.
        co_return setup.secret + QLatin1Char('|') + setup.otpauthUri;
    }
    if (operation == QLatin1String("enableTwoFactor")) {
        const QStringList codes = co_await repo->enableTwoFactor(QStringLiteral("123456"));
        co_return codes.join(QLatin1Char('|'));
    }
    if (operation == QLatin1String("disableTwoFactor")) {
        co_await repo->disableTwoFactor(QStringLiteral("654321"));
        co_return QStringLiteral("done");
    }
    if (operation == QLatin1String("sessions")) {
        QStringList ids;
        for (const ActiveSession &session : co_await repo->sessions())
            ids << session.id;
        co_return ids.join(QLatin1Char('|'));
    }
    if (operation == QLatin1String("revokeSession")) {
        co_await repo->revokeSession(QStringLiteral("s-1"));
        co_return QStringLiteral("done");
    }
    if (operation == QLatin1String("revokeOtherSessions")) {
        co_await repo->revokeOtherSessions();
        co_return QStringLiteral("done");
    }
    // A misspelled operation in a table ends as an error instead of a text that might happen to
    // match.
    throw std::logic_error("no such operation");
}

} // namespace

class TestProfileRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row, so no row sees the requests or
    // answers of another.
    void init();
    void cleanup();

    void requestShapes_data();
    void requestShapes();
    void answers_data();
    void answers();
    void revokeSessionPath_data();
    void revokeSessionPath();
    void failuresBecomeApiExceptions_data();
    void failuresBecomeApiExceptions();

private:
    // Declared before the registry, so that on destruction the registry goes first, in the same
    // order as in cleanup().
    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<ApiTestRegistry> _registry;
    // Reads from whichever registry is in place at the call. A test that replaces _registry must
    // do so before calling this.
    std::shared_ptr<ProfileRepository> repository()
    {
        return _registry->container().readShared(profileRepositoryProvider);
    }
};

void TestProfileRepository::init()
{
    _server = std::make_unique<ScriptedHttpServer>();
    // Listening comes before url() is asked for, since the registry is built with the address. If
    // this check fails, Qt Test skips the row, and cleanup() then resets a registry that is still
    // null, which does nothing.
    QVERIFY(_server->listen());
    _registry = std::make_unique<ApiTestRegistry>(_server->url(QString()));
    // requestShapes() expects this token back in the Authorization header as "Bearer tok.en.x".
    _registry->store->values.insert(QStringLiteral("access_token"), QStringLiteral("tok.en.x"));
}

void TestProfileRepository::cleanup()
{
    // The client side goes before the server it talks to.
    _registry.reset();
    _server.reset();
}

void TestProfileRepository::requestShapes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");  // empty: no body

    QTest::newRow("updateProfile") << "updateProfile" << QByteArray("PATCH") << QByteArray("/users/me")
                                   << QByteArray(R"({"full_name":"Új Név"})");
    QTest::newRow("changePassword") << "changePassword" << QByteArray("POST") << QByteArray("/auth/change-password")
                                    << QByteArray(R"({"current_password":"régi jelszó","new_password":"új jelszó"})");
    QTest::newRow("changeEmail") << "changeEmail" << QByteArray("POST") << QByteArray("/auth/change-email")
                                 << QByteArray(R"({"new_email":"uj@example.hu","current_password":"régi jelszó"})");
    // A POST with nothing to send: the empty QByteArray also makes requestShapes() expect no
    // Content-Type header.
    QTest::newRow("setupTwoFactor") << "setupTwoFactor" << QByteArray("POST") << QByteArray("/auth/2fa/setup") << QByteArray();
    QTest::newRow("enableTwoFactor") << "enableTwoFactor" << QByteArray("POST") << QByteArray("/auth/2fa/enable")
                                     << QByteArray(R"({"code":"123456"})");
    QTest::newRow("disableTwoFactor") << "disableTwoFactor" << QByteArray("POST") << QByteArray("/auth/2fa/disable")
                                      << QByteArray(R"({"code":"654321"})");
    QTest::newRow("sessions") << "sessions" << QByteArray("GET") << QByteArray("/auth/sessions") << QByteArray();
    QTest::newRow("revokeSession") << "revokeSession" << QByteArray("DELETE") << QByteArray("/auth/sessions/s-1") << QByteArray();
    QTest::newRow("revokeOtherSessions") << "revokeOtherSessions" << QByteArray("POST")
                                         << QByteArray("/auth/sessions/revoke-others") << QByteArray();
}

void TestProfileRepository::requestShapes()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);

    // One answer that satisfies all nine operations: the email makes it a user, the secret a setup
    // and the empty list a set of codes. sessions() finds neither of its keys in it and gives an
    // empty list, and the rest ignore the body.
    _server->setDefaultResponse(Response::json(R"({"email":"a@b.hu","secret":"S","recovery_codes":[]})"));
    QVERIFY_OK(awaitTask(runOperation(repository(), operation)));

    // Exactly one request: a silent retry or an extra call beforehand would fail here.
    QCOMPARE(_server->requests().size(), 1);
    const auto &request = _server->requests().constFirst();
    QCOMPARE(request.method, method);
    QCOMPARE(request.target, target);
    QCOMPARE(request.body, body);
    // Compares presence with presence: the header must be there for a row with a body and absent
    // for one without, such as the POST to /auth/2fa/setup.
    QCOMPARE(request.header("Content-Type").has_value(), !body.isEmpty());
    QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer tok.en.x"));
    QCOMPARE(request.header("X-Device-Id"), std::optional<QByteArray>("0123456789abcdef0123456789abcdef"));
}

void TestProfileRepository::answers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("result");  // the summed-up result, or "type" for a non-API failure

    // Without a status the answer is a 200, so the rows below differ in their body alone.
    const auto j = [](const char *body) { return Response::json(body); };

    QTest::newRow("updateProfile: user") << "updateProfile" << j(R"({"email":"a@b.hu","full_name":"Szerver"})") << "Szerver";
    // A missing full_name reads as an empty name and not as an error, while the wrong shapes in
    // the rows below end as a type error.
    QTest::newRow("updateProfile: empty name accepted") << "updateProfile" << j(R"({"email":"a@b.hu"})") << "";
    QTest::newRow("updateProfile: list") << "updateProfile" << j(R"([{"email":"a@b.hu"}])") << "type";
    QTest::newRow("updateProfile: text") << "updateProfile" << Response::text("ok") << "type";
    QTest::newRow("updateProfile: empty") << "updateProfile" << j("") << "type";
    QTest::newRow("updateProfile: name a number") << "updateProfile" << j(R"({"full_name":1})") << "type";

    QTest::newRow("setupTwoFactor: setup") << "setupTwoFactor" << j(R"({"secret":"ABC","otpauth_uri":"otpauth://x"})") << "ABC|otpauth://x";
    // The setup is also read from the keys "key" and "uri"; the next row uses "otpauthUri" as one
    // more spelling.
    QTest::newRow("setupTwoFactor: other keys") << "setupTwoFactor" << j(R"({"key":"K","uri":"u"})") << "K|u";
    // Plain values are turned into text instead of being refused: 123 becomes "123" and true
    // becomes "true".
    QTest::newRow("setupTwoFactor: numbers") << "setupTwoFactor" << j(R"({"secret":123,"otpauthUri":true})") << "123|true";
    QTest::newRow("setupTwoFactor: empty object") << "setupTwoFactor" << j("{}") << "|";
    QTest::newRow("setupTwoFactor: list") << "setupTwoFactor" << j("[]") << "type";
    QTest::newRow("setupTwoFactor: null") << "setupTwoFactor" << j("null") << "type";
    QTest::newRow("setupTwoFactor: no body") << "setupTwoFactor" << j("") << "type";

    QTest::newRow("enableTwoFactor: codes") << "enableTwoFactor" << j(R"({"recovery_codes":["aaaa-bbbb","cccc-dddd"]})") << "aaaa-bbbb|cccc-dddd";
    QTest::newRow("enableTwoFactor: mixed") << "enableTwoFactor" << j(R"({"recovery_codes":[123456,"x y",true,1.5]})") << "123456|x y|true|1.5";
    // No codes is a valid result: a missing key, a null, a body that is no object and an empty
    // body all give an empty list. A key that is present with something other than a list is a
    // type error, as the last two rows of this group show.
    QTest::newRow("enableTwoFactor: empty object") << "enableTwoFactor" << j("{}") << "";
    QTest::newRow("enableTwoFactor: null codes") << "enableTwoFactor" << j(R"({"recovery_codes":null})") << "";
    QTest::newRow("enableTwoFactor: body a list") << "enableTwoFactor" << j(R"(["a","b"])") << "";
    QTest::newRow("enableTwoFactor: no body") << "enableTwoFactor" << j("") << "";
    QTest::newRow("enableTwoFactor: text body") << "enableTwoFactor" << Response::text("ok") << "";
    QTest::newRow("enableTwoFactor: codes a text") << "enableTwoFactor" << j(R"({"recovery_codes":"a,b"})") << "type";
    QTest::newRow("enableTwoFactor: codes an object") << "enableTwoFactor" << j(R"({"recovery_codes":{"a":1}})") << "type";

    QTest::newRow("sessions: list") << "sessions" << j(R"([{"id":"a"},{"id":"b"}])") << "a|b";
    QTest::newRow("sessions: under sessions") << "sessions" << j(R"({"sessions":[{"id":"a"}]})") << "a";
    QTest::newRow("sessions: under items") << "sessions" << j(R"({"items":[{"id":"i"}]})") << "i";
    // A null under "sessions" counts as missing, so the lookup goes on to "items". When both hold
    // lists, as in the next row, "sessions" wins.
    QTest::newRow("sessions: null sessions, items") << "sessions" << j(R"({"sessions":null,"items":[{"id":"i"}]})") << "i";
    QTest::newRow("sessions: both") << "sessions" << j(R"({"sessions":[{"id":"s"}],"items":[{"id":"i"}]})") << "s";
    QTest::newRow("sessions: empty object") << "sessions" << j("{}") << "";
    QTest::newRow("sessions: text") << "sessions" << Response::text("nincs") << "";
    QTest::newRow("sessions: number") << "sessions" << j("5") << "";
    QTest::newRow("sessions: null") << "sessions" << j("null") << "";
    QTest::newRow("sessions: no body") << "sessions" << j("") << "";
    // Entries that are not objects are dropped one by one, so a single bad entry does not lose the
    // rest. A wrong type inside an object is stricter: "current" given as text fails the whole
    // call.
    QTest::newRow("sessions: non-objects skipped") << "sessions" << j(R"([1,"x",{"id":"only"},null,[]])") << "only";
    QTest::newRow("sessions: sessions a text") << "sessions" << j(R"({"sessions":"a"})") << "type";
    QTest::newRow("sessions: items an object") << "sessions" << j(R"({"items":{"id":"a"}})") << "type";
    QTest::newRow("sessions: current as text") << "sessions" << j(R"([{"id":"a","current":"true"}])") << "type";

    // Operations whose answer is ignored take any shape.
    for (const char *operation : {"changePassword", "changeEmail", "disableTwoFactor", "revokeSession", "revokeOtherSessions"}) {
        // Five operations with three shapes each add fifteen rows. addRow() formats the name,
        // which keeps the rows apart in the output.
        QTest::addRow("%s: list", operation) << operation << j("[1]") << "done";
        QTest::addRow("%s: text", operation) << operation << Response::text("<b>ok</b>") << "done";
        QTest::addRow("%s: no body", operation) << operation << j("") << "done";
    }
}

void TestProfileRepository::answers()
{
    QFETCH(QString, operation);
    QFETCH(Response, answer);
    QFETCH(QString, result);

    _server->setDefaultResponse(answer);
    const auto outcome = awaitTask(runOperation(repository(), operation));
    // "type" works as a marker because no row expects that word as a real result. The error has to
    // be a TypeError: the answer was valid at the HTTP level but had the wrong shape.
    if (result == QLatin1String("type")) {
        QVERIFY2(outcome.errorAs<TypeError>(), outcome.describe().constData());
    } else {
        QVERIFY_OK(outcome);
        QCOMPARE(*outcome, result);
    }
}

void TestProfileRepository::revokeSessionPath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("plain") << "3f2a9c" << QByteArray("/auth/sessions/3f2a9c");
    QTest::newRow("slash and blank") << "a/b c" << QByteArray("/auth/sessions/a%2Fb%20c");
    QTest::newRow("reserved") << "?#%&+=:@" << QByteArray("/auth/sessions/%3F%23%25%26%2B%3D%3A%40");
    // The id is taken as raw text, so its percent sign is encoded again: "a%2Fb" becomes
    // "a%252Fb", and decoding it once gives the same id back.
    QTest::newRow("already encoded") << "a%2Fb" << QByteArray("/auth/sessions/a%252Fb");
    QTest::newRow("unreserved kept") << "a.b-c_d~e" << QByteArray("/auth/sessions/a.b-c_d~e");
    // Encoded by UTF-8 byte: "ü" is C3 BC and "é" is C3 A9, while the ASCII letters stay as they
    // are.
    QTest::newRow("non-ASCII") << "ülés" << QByteArray("/auth/sessions/%C3%BCl%C3%A9s");
    // An empty id is not refused before sending; the path then ends in the slash.
    QTest::newRow("empty") << "" << QByteArray("/auth/sessions/");
}

void TestProfileRepository::revokeSessionPath()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, target);

    _server->setDefaultResponse(Response::json(R"({"detail":"ok"})"));
    // Calls the repository directly, since runOperation() knows the one fixed id "s-1".
    QVERIFY_OK(awaitTask(repository()->revokeSession(id)));
    const auto &request = _server->requests().constFirst();
    QCOMPARE(request.method, QByteArray("DELETE"));
    // Sent as encoded, never decoded on the way: the id stays one segment.
    QCOMPARE(request.target, target);
}

void TestProfileRepository::failuresBecomeApiExceptions_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");

    const Response refused = Response::json(R"({"detail":"A jelenlegi jelszó hibás."})", 400);
    // Carries both a general message and errors by field; the message becomes the exception's
    // text, and the field's two entries are checked apart from it.
    const Response fields = Response::json(
        R"({"message":"Az új jelszó nem felel meg a követelményeknek.","errors":{"new_password":["Rövid.","Egyezik."]}})", 422);
    // A body with no JSON in it has no message to show, so the general error text is expected
    // together with the real status.
    const Response broken = Response{500, "text/html", "<html>oops</html>", {}, false};
    // Cut off in the middle of the list, but sent with status 200: the failure comes from parsing,
    // not from the status.
    const Response malformed = Response::json("{\"recovery_codes\":[");

    for (const char *operation : {"updateProfile", "changePassword", "changeEmail", "setupTwoFactor", "enableTwoFactor",
                                  "disableTwoFactor", "sessions", "revokeSession", "revokeOtherSessions"}) {
        QTest::addRow("%s: detail", operation) << operation << refused << "A jelenlegi jelszó hibás." << 400;
        QTest::addRow("%s: field errors", operation) << operation << fields
                                                     << "Az új jelszó nem felel meg a követelményeknek." << 422;
        QTest::addRow("%s: HTML 500", operation) << operation << broken << "Ismeretlen hiba történt." << 500;
        // This holds even for the operations that ignore their answer: broken JSON fails them,
        // whereas the plain text rows in answers_data() pass.
        QTest::addRow("%s: malformed JSON", operation) << operation << malformed << "Ismeretlen hiba történt." << 200;
    }
    // The status -1 stands for no answer at all. The Response() fills the column and is not sent,
    // since nothing reaches the server in this row.
    QTest::newRow("unreachable") << "sessions" << Response() << "Nem sikerült elérni a szervert." << -1;
}

void TestProfileRepository::failuresBecomeApiExceptions()
{
    QFETCH(QString, operation);
    QFETCH(Response, answer);
    QFETCH(QString, message);
    QFETCH(int, status);

    if (status < 0) {
        // Must happen before repository() is called below, or the operation would still go to the
        // running server.
        _registry = std::make_unique<ApiTestRegistry>(
            QStringLiteral("http://127.0.0.1:%1").arg(ScriptedHttpServer::closedPort()));
    }
    _server->setDefaultResponse(answer);
    const auto outcome = awaitTask(runOperation(repository(), operation));
    const auto error = outcome.errorAs<ApiException>();
    QVERIFY2(error, outcome.describe().constData());
    QCOMPARE(error->message, message);
    // Turns the table's -1 into an empty optional: without an answer the exception carries no
    // status code.
    QCOMPARE(error->statusCode, status < 0 ? std::nullopt : std::optional<int>(status));
    // The field's messages arrive as a list and are joined with a comma and a blank: "Rövid." and
    // "Egyezik." become "Rövid., Egyezik.".
    if (status == 422)
        QCOMPARE(error->errors, (std::optional<ApiFieldErrors>(ApiFieldErrors{{"new_password", "Rövid., Egyezik."}})));
}

// Runs with a QCoreApplication and no GUI, as nothing here needs a window.
QTEST_GUILESS_MAIN(TestProfileRepository)
#include "tst_profile_repository.moc"
