/*
 * Drives the auth repository against a scripted HTTP server that returns canned answers, so that
 * odd, broken and refused responses can be tried one by one. A test sets the answer for a path,
 * fills the in-memory store, runs one repository call to completion, and then checks the result,
 * what the store holds and what was sent. Token expiry is also tested directly, with the time
 * passed in. Most tests are tables in which a sentinel such as an empty text marks the failing
 * rows. Server, registry and store are rebuilt for each row, so rows cannot influence one another.
 */
#include "core/network/api_exception.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/jwt.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QtTest>

using Response = ScriptedHttpServer::Response;
using namespace std::chrono;

namespace {

const QString email = QStringLiteral("anna@example.hu");
const QString password = QStringLiteral("Titok 123!");
// The id is a number here, while the User made from it holds the text "7".
const QByteArray serverUser =
    R"({"id":7,"full_name":"Teszt Anna","email":"anna@example.hu","two_factor_enabled":true,"created_at":"2024-03-05T14:07:00Z"})";
// Compared byte for byte inside request bodies, so the key order and the absence of spaces matter.
// It has to match ApiTestRegistry::samplePayload().
const QByteArray sampleDeviceData =
    R"({"platform":"macos","model":"MacBookPro18,3","os_version":"macOS 14.4.1","app_version":"1.0.0+1","device_id":"0123456789abcdef0123456789abcdef"})";

// URL-safe Base64 without fill characters, the form JWT parts take.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A three-part token around the given claims text.
QString tokenWith(const QByteArray &claims)
{
    // The last part is a fixed text. The expiry check passes judgement on such tokens without
    // verifying a signature.
    return QString::fromLatin1(base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' + base64Url(claims) + ".c2lnbmF0dXJl");
}

// The claims are joined as text, so tokenExpiringAt(-5) yields {"sub":"7","exp":-5}.
QString tokenExpiringAt(qint64 exp)
{
    return tokenWith(R"({"sub":"7","exp":)" + QByteArray::number(exp) + '}');
}

qint64 nowSeconds()
{
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Goes through User::toJson() and the same serializer the tests expect the repository to use, so
// the text has the shape of a record it wrote itself.
QString cachedUserText(const QString &mail)
{
    User user;
    user.id = QStringLiteral("cached-id");
    user.email = mail;
    user.fullName = QStringLiteral("Gyorsítótár");
    return QString::fromUtf8(json::serialize(user.toJson()));
}

// What a fixture's store holds besides a session: these must survive every clearing.
void storePreferences(MemoryStore &store)
{
    store.values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
    store.values.insert(QStringLiteral("theme_mode"), QStringLiteral("light"));
    store.values.insert(QStringLiteral("device_id"), QStringLiteral("0123456789abcdef0123456789abcdef"));
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so each row gets its own server with an
// empty request list and a store holding just the preferences.
class TestAuthRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loginStoresTokenThenUser();
    void loginAnswers_data();
    void loginAnswers();
    void loginWithUnusableUserFetch_data();
    void loginWithUnusableUserFetch();
    void refusedSignInTouchesNothing_data();
    void refusedSignInTouchesNothing();
    void registration_data();
    void registration();
    void forgotPassword_data();
    void forgotPassword();
    void meAnswers_data();
    void meAnswers();
    void currentUser_data();
    void currentUser();
    void isExpired_data();
    void isExpired();
    void devicePayload_data();
    void devicePayload();
    void logoutAndCacheUser();

private:
    // Declared before the registry, so that if both are still alive at destruction the registry,
    // which talks to the server, goes first.
    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<ApiTestRegistry> _registry;
    AuthRepository &repository() { return _registry->container().read(authRepositoryProvider); }
    MemoryStore &store() { return *_registry->store; }
};

void TestAuthRepository::init()
{
    _server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(_server->listen());
    // Built after listen(), because the registry takes the address of the running server.
    _registry = std::make_unique<ApiTestRegistry>(_server->url(QString()));
    storePreferences(store());
}

void TestAuthRepository::cleanup()
{
    // The client side goes before the server it points at.
    _registry.reset();
    _server.reset();
}

// Fixes the exact exchange of a sign-in: the bytes of the first body, the headers of both
// requests, and the order of the two writes to the store.
void TestAuthRepository::loginStoresTokenThenUser()
{
    _server->setResponse(QStringLiteral("/auth/login"), Response::json(R"({"access_token":"h.p.s","token_type":"bearer"})"));
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(serverUser));

    const auto user = awaitTask(repository().login(email, password));
    QVERIFY_OK(user);
    QCOMPARE(user->id, QStringLiteral("7"));
    QCOMPARE(user->fullName, QStringLiteral("Teszt Anna"));
    QVERIFY(user->twoFactorEnabled);

    QCOMPARE(store().values.value("access_token"), QStringLiteral("h.p.s"));
    QCOMPARE(store().values.value("auth_user").toUtf8(), json::serialize(user->toJson()));
    // The token has to be stored first, as the request that fetches the user already carries it.
    QVERIFY(store().log.indexOf("write access_token") < store().log.indexOf("write auth_user"));

    const auto &requests = _server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].target, QByteArray("/auth/login"));
    // A comparison of raw bytes, so it also fixes the order of the keys and that the password is
    // sent with its space unchanged.
    QCOMPARE(requests[0].body, R"({"email":"anna@example.hu","password":"Titok 123!","device_data":)" + sampleDeviceData
                                   + R"(,"ip_address":"203.0.113.7"})");
    QCOMPARE(requests[0].header("Content-Type"), std::optional<QByteArray>("application/json"));
    QVERIFY(!requests[0].header("Authorization"));
    QCOMPARE(requests[1].method, QByteArray("GET"));
    QCOMPARE(requests[1].target, QByteArray("/auth/autologin"));
    QCOMPARE(requests[1].header("Authorization"), std::optional<QByteArray>("Bearer h.p.s"));
    QVERIFY(requests[1].body.isEmpty());
}

// Covers where the token may be found in the answer. The access_token key is preferred,
// accessToken is the fallback, and the value must be text.
void TestAuthRepository::loginAnswers_data()
{
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("token");  // empty: the sign-in fails with a type error

    QTest::newRow("access_token") << Response::json(R"({"access_token":"A"})") << "A";
    QTest::newRow("accessToken only") << Response::json(R"({"accessToken":"B"})") << "B";
    // A null counts as absent, so the second key is used.
    QTest::newRow("access_token null") << Response::json(R"({"access_token":null,"accessToken":"B"})") << "B";
    QTest::newRow("both") << Response::json(R"({"access_token":"A","accessToken":"B"})") << "A";
    // A number is not turned into text; the sign-in fails instead.
    QTest::newRow("token a number") << Response::json(R"({"access_token":12345})") << QString();
    QTest::newRow("no token") << Response::json(R"({"token_type":"bearer"})") << QString();
    QTest::newRow("list") << Response::json(R"(["A"])") << QString();
    QTest::newRow("plain text") << Response::text("A") << QString();
    // An empty body ends in the same type error as an answer without a token.
    QTest::newRow("empty body") << Response::json("") << QString();
    QTest::newRow("null") << Response::json("null") << QString();
}

void TestAuthRepository::loginAnswers()
{
    QFETCH(Response, answer);
    QFETCH(QString, token);

    _server->setResponse(QStringLiteral("/auth/login"), answer);
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(serverUser));
    // Taken before the call, so that failing rows can show the store was not touched at all.
    const auto before = store().values;

    const auto user = awaitTask(repository().login(email, password));
    if (token.isEmpty()) {
        QVERIFY2(user.errorAs<TypeError>(), user.describe().constData());
        QCOMPARE(store().values, before);
        // Without a token there is nothing to fetch the user with, so the second request is not
        // made.
        QCOMPARE(_server->requestsTo(QStringLiteral("/auth/autologin")).size(), 0);
    } else {
        QVERIFY_OK(user);
        QCOMPARE(store().values.value("access_token"), token);
        QCOMPARE(_server->requestsTo(QStringLiteral("/auth/autologin")).constFirst().header("Authorization"),
                 std::optional<QByteArray>("Bearer " + token.toUtf8()));
    }
}

// The sign-in itself succeeds in these rows; what varies is the answer to the user fetch after it.
void TestAuthRepository::loginWithUnusableUserFetch_data()
{
    QTest::addColumn<Response>("answer");
    QTest::addColumn<bool>("tokenKept");

    QTest::newRow("server error") << Response{500, "text/html", "<html>Hiba</html>", {}, false} << true;
    QTest::newRow("malformed JSON") << Response::json("{\"id\":") << true;
    QTest::newRow("list") << Response::json("[]") << true;
    QTest::newRow("email a number") << Response::json(R"({"email":5})") << true;
    // A 401 is the one answer here that costs the token; a server error or an unreadable body
    // leaves it in place.
    QTest::newRow("refused") << Response::json("", 401) << false;
}

// A failed user fetch does not fail the sign-in. The repository falls back to a provisional user
// and caches it like a real one.
void TestAuthRepository::loginWithUnusableUserFetch()
{
    QFETCH(Response, answer);
    QFETCH(bool, tokenKept);

    _server->setResponse(QStringLiteral("/auth/login"), Response::json(R"({"access_token":"h.p.s"})"));
    _server->setResponse(QStringLiteral("/auth/autologin"), answer);

    const auto user = awaitTask(repository().login(email, password));
    QVERIFY_OK(user);
    User provisional;
    provisional.id = email;
    provisional.email = email;
    QCOMPARE(*user, provisional);
    QCOMPARE(store().values.value("auth_user").toUtf8(), json::serialize(provisional.toJson()));
    // A refused fetch has had the interceptor drop the token already; the user is written anyway.
    QCOMPARE(store().values.contains("access_token"), tokenKept);
    // Dropping the token must not take the preferences along.
    QCOMPARE(store().values.value("locale_code"), QStringLiteral("en"));
}

// Shows where the message comes from: a fixed text for a 401 without a body, the msg of the detail
// entry for a 422, and a general text when the answer is not usable JSON.
void TestAuthRepository::refusedSignInTouchesNothing_data()
{
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("wrong credentials") << Response::json("", 401) << QStringLiteral("Hibás email vagy jelszó.");
    QTest::newRow("validation") << Response::json(R"({"detail":[{"loc":["body","email"],"msg":"Kötelező."}]})", 422)
                                << QStringLiteral("Kötelező.");
    QTest::newRow("server error") << Response{500, "text/html", "<html/>", {}, false}
                                  << QStringLiteral("Ismeretlen hiba történt.");
}

void TestAuthRepository::refusedSignInTouchesNothing()
{
    QFETCH(Response, answer);
    QFETCH(QString, message);

    _server->setResponse(QStringLiteral("/auth/login"), answer);
    // A complete older session, so that a 401 clearing it would be noticed.
    store().values.insert(QStringLiteral("access_token"), QStringLiteral("older.session.token"));
    store().values.insert(QStringLiteral("auth_user"), cachedUserText(email));
    const auto before = store().values;

    const auto user = awaitTask(repository().login(email, password));
    const auto error = user.errorAs<ApiException>();
    QVERIFY2(error, user.describe().constData());
    QCOMPARE(error->message, message);
    // Compares the whole map. The 401 row differs here from a 401 on the user fetch after a
    // sign-in, which does drop the token.
    QCOMPARE(store().values, before);
    // The older token is in the store but must not be attached to a sign-in.
    QVERIFY(!_server->requests().constFirst().header("Authorization"));
}

// The rule for both fields: a text from the server wins; a missing or null field, or a body that
// is not an object, falls back to what was entered; a value of another type is a type error.
void TestAuthRepository::registration_data()
{
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("fullName");  // empty: a type error
    QTest::addColumn<QString>("address");

    const QString entered = QStringLiteral("Új Felhasználó");
    QTest::newRow("no body") << Response::json("", 201) << entered << email;
    QTest::newRow("server's values") << Response::json(R"({"full_name":"Szerver Név","email":"srv@example.hu"})", 201)
                                     << "Szerver Név" << "srv@example.hu";
    QTest::newRow("nulls") << Response::json(R"({"full_name":null,"email":null})", 201) << entered << email;
    // Not an object, and still no error: the status already says that the account exists.
    QTest::newRow("list") << Response::json(R"(["x"])", 201) << entered << email;
    QTest::newRow("text") << Response::text("Created", 201) << entered << email;
    // Present but of the wrong type, so there is no fallback to the entered name.
    QTest::newRow("name a number") << Response::json(R"({"full_name":42})", 201) << QString() << QString();
    QTest::newRow("email a boolean") << Response::json(R"({"email":true})", 201) << QString() << QString();
}

void TestAuthRepository::registration()
{
    QFETCH(Response, answer);
    QFETCH(QString, fullName);
    QFETCH(QString, address);

    _server->setResponse(QStringLiteral("/auth/register"), answer);
    store().values.insert(QStringLiteral("access_token"), QStringLiteral("some.old.token"));
    const auto before = store().values;

    const auto user = awaitTask(repository().registerAccount(email, QStringLiteral("Új Felhasználó"), password));
    // An empty name marks the rows that expect a type error.
    if (fullName.isEmpty()) {
        QVERIFY2(user.errorAs<TypeError>(), user.describe().constData());
    } else {
        QVERIFY_OK(user);
        QCOMPARE(user->id, email);
        QCOMPARE(user->fullName, fullName);
        QCOMPARE(user->email, address);
        QVERIFY(!user->avatarUrl && !user->twoFactorEnabled && !user->createdAt);
    }
    // Registration never signs in.
    QCOMPARE(store().values, before);
    // Checked for the failing rows as well, because the request has gone out before its answer can
    // be judged.
    const auto &request = _server->requests().constFirst();
    QCOMPARE(request.target, QByteArray("/auth/register"));
    QCOMPARE(request.body, R"({"email":"anna@example.hu","full_name":"Új Felhasználó","password":"Titok 123!","device_data":)"
                               + sampleDeviceData + R"(,"ip_address":"203.0.113.7"})");
    QVERIFY(!request.header("Authorization"));
}

// On success the body is ignored, whatever its type or form; on failure the message is what
// counts.
void TestAuthRepository::forgotPassword_data()
{
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("message");  // empty: success

    QTest::newRow("accepted") << Response::json(R"({"detail":"Elküldtük."})", 202) << QString();
    QTest::newRow("no body") << Response::json("", 204) << QString();
    // A list would be a type error for me(), but here nobody reads it.
    QTest::newRow("odd body") << Response::json("[1,2]") << QString();
    QTest::newRow("text") << Response::text("ok") << QString();
    QTest::newRow("invalid address") << Response::json(R"({"detail":[{"msg":"Érvénytelen e-mail-cím."}]})", 422)
                                     << QStringLiteral("Érvénytelen e-mail-cím.");
    // The same fixed text as for a refused sign-in, since it depends on the status.
    QTest::newRow("refused") << Response::json("", 401) << QStringLiteral("Hibás email vagy jelszó.");
}

void TestAuthRepository::forgotPassword()
{
    QFETCH(Response, answer);
    QFETCH(QString, message);

    _server->setResponse(QStringLiteral("/auth/forgot-password"), answer);
    // Stored so that the two checks below mean something: the token is neither sent nor, in the
    // 401 row, cleared.
    store().values.insert(QStringLiteral("access_token"), QStringLiteral("some.old.token"));
    const auto before = store().values;

    const auto outcome = awaitTask(repository().forgotPassword(email));
    if (message.isEmpty()) {
        QVERIFY_OK(outcome);
    } else {
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY2(error, outcome.describe().constData());
        QCOMPARE(error->message, message);
    }
    QCOMPARE(store().values, before);
    const auto &request = _server->requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    // The address is the whole body; no device data goes along.
    QCOMPARE(request.body, QByteArray(R"({"email":"anna@example.hu"})"));
    QVERIFY(!request.header("Authorization"));
}

// Separates two kinds of failure: an answer that is readable but has the wrong shape gives a type
// error, and one that failed or cannot be parsed gives an ApiException.
void TestAuthRepository::meAnswers_data()
{
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("outcome");  // "user", "type" or the ApiException message

    QTest::newRow("user") << Response::json(serverUser) << "user";
    // The address is enough; the remaining fields may be missing.
    QTest::newRow("only an address") << Response::json(R"({"email":"a@b.hu"})") << "user";
    QTest::newRow("list") << Response::json(R"([{"email":"a@b.hu"}])") << "type";
    QTest::newRow("text") << Response::text("hello") << "type";
    // An empty body is a type error, unlike the broken JSON further down.
    QTest::newRow("empty") << Response::json("") << "type";
    QTest::newRow("number") << Response::json("3") << "type";
    QTest::newRow("name a list") << Response::json(R"({"email":"a@b.hu","full_name":["A"]})") << "type";
    // The text "true" is not accepted as a boolean.
    QTest::newRow("two-factor as text") << Response::json(R"({"email":"a@b.hu","two_factor_enabled":"true"})") << "type";
    QTest::newRow("avatar a number") << Response::json(R"({"email":"a@b.hu","avatarUrl":1})") << "type";
    QTest::newRow("malformed JSON") << Response::json("{") << "Ismeretlen hiba történt.";
    QTest::newRow("server error") << Response{500, "text/html", "<h1>500</h1>", {}, false} << "Ismeretlen hiba történt.";
}

// me() hands its errors to the caller, whereas login() and currentUser() answer a failed fetch
// with a fallback.
void TestAuthRepository::meAnswers()
{
    QFETCH(Response, answer);
    QFETCH(QString, outcome);

    _server->setResponse(QStringLiteral("/auth/autologin"), answer);
    const auto user = awaitTask(repository().me());
    if (outcome == QLatin1String("user")) {
        QVERIFY_OK(user);
    } else if (outcome == QLatin1String("type")) {
        QVERIFY2(user.errorAs<TypeError>(), user.describe().constData());
    } else {
        const auto error = user.errorAs<ApiException>();
        QVERIFY2(error, user.describe().constData());
        QCOMPARE(error->message, outcome);
    }
}

// Three questions in order: is there a token that has not expired, is there a readable cached
// user, and what does the server say. The server's user wins over the cached one, which serves as
// the fallback.
void TestAuthRepository::currentUser_data()
{
    QTest::addColumn<QString>("token");        // "<none>": nothing stored
    QTest::addColumn<QString>("cached");       // stored auth_user text; empty: none
    QTest::addColumn<Response>("answer");      // of /auth/autologin
    QTest::addColumn<QString>("result");       // the user's e-mail, "<none>" or "type"
    QTest::addColumn<bool>("asked");           // whether the server was asked
    QTest::addColumn<bool>("sessionKept");     // token and cached user still stored

    // An hour ahead, so the token cannot expire while the rows run.
    const QString valid = tokenExpiringAt(nowSeconds() + 3600);
    const QString expired = tokenExpiringAt(nowSeconds() - 1);
    const QString cached = cachedUserText(QStringLiteral("cached@example.hu"));
    const Response fresh = Response::json(serverUser);
    const Response failing = Response{500, "text/html", "<html/>", {}, false};

    // A cached user without a token is not a session: nobody is returned and the leftover record
    // is removed.
    QTest::newRow("no token") << "<none>" << cached << fresh << "<none>" << false << false;
    QTest::newRow("expired token") << expired << cached << fresh << "<none>" << false << false;
    QTest::newRow("valid, server answers") << valid << cached << fresh << "anna@example.hu" << true << true;
    QTest::newRow("valid, no cache, server answers") << valid << QString() << fresh << "anna@example.hu" << true << true;
    QTest::newRow("valid, server fails") << valid << cached << failing << "cached@example.hu" << true << true;
    // There is nobody to return, but the token stays, because a failing server does not prove it
    // invalid.
    QTest::newRow("valid, no cache, server fails") << valid << QString() << failing << "<none>" << true << true;
    QTest::newRow("valid, server odd answer") << valid << cached << Response::json("[]") << "cached@example.hu" << true << true;
    // In this row and the next two no expiry can be read from the token. It then counts as not
    // expired, and the server decides.
    QTest::newRow("two parts") << "abc.def" << cached << fresh << "anna@example.hu" << true << true;
    QTest::newRow("four parts") << "a.b.c.d" << cached << fresh << "anna@example.hu" << true << true;
    QTest::newRow("undecodable middle") << "aaa.@@@!.ccc" << cached << fresh << "anna@example.hu" << true << true;
    // Text that is not JSON is treated like a missing cache and gets replaced by the fresh user.
    QTest::newRow("cached text not JSON") << valid << "{not json" << fresh << "anna@example.hu" << true << true;
    // This one parses, but its e-mail is a number, so reading it is a type error. No request is
    // made, which shows that the cache is read before the server is asked.
    QTest::newRow("cached record broken") << valid << R"({"email":42})" << fresh << "type" << false << true;
}

void TestAuthRepository::currentUser()
{
    QFETCH(QString, token);
    QFETCH(QString, cached);
    QFETCH(Response, answer);
    QFETCH(QString, result);
    QFETCH(bool, asked);
    QFETCH(bool, sessionKept);

    _server->setResponse(QStringLiteral("/auth/autologin"), answer);
    // The sentinel leaves the key out altogether instead of storing an empty token.
    if (token != QLatin1String("<none>"))
        store().values.insert(QStringLiteral("access_token"), token);
    if (!cached.isEmpty())
        store().values.insert(QStringLiteral("auth_user"), cached);
    // Belongs to the session, so it stays or goes with the token.
    store().values.insert(QStringLiteral("avatar_image"), QStringLiteral("AAAA"));

    const auto user = awaitTask(repository().currentUser());
    if (result == QLatin1String("type")) {
        QVERIFY2(user.errorAs<TypeError>(), user.describe().constData());
    } else {
        QVERIFY_OK(user);
        QCOMPARE(user->has_value(), result != QLatin1String("<none>"));
        if (user->has_value())
            QCOMPARE((*user)->email, result);
    }
    QCOMPARE(_server->requestsTo(QStringLiteral("/auth/autologin")).size(), asked ? 1 : 0);

    // In the rows without a cached user where the server fails, the cached column is empty and the
    // lookup falls back to an empty text, so the comparison also shows that nothing was written.
    if (sessionKept) {
        QCOMPARE(store().values.value("access_token"), token);
        QCOMPARE(store().values.contains("avatar_image"), true);
        // A fresh user replaces the cached record.
        if (result == QLatin1String("anna@example.hu"))
            QCOMPARE(User::fromJson(*json::parse(store().values.value("auth_user").toUtf8())).email, result);
        else
            QCOMPARE(store().values.value("auth_user", QString()), cached);
    } else {
        // The full list of keys: token, user and avatar image are gone, and the preferences from
        // init() are all that is left.
        QCOMPARE(store().values.keys(), (QStringList{"device_id", "locale_code", "theme_mode"}));
    }
}

// The rule under test is that a token is expired only if a whole-number exp can be read from a
// well-formed token and lies before the given time. Whatever cannot be read counts as not expired,
// which leaves the decision to the server.
void TestAuthRepository::isExpired_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<qint64>("nowNanos");  // since the epoch
    QTest::addColumn<bool>("expired");

    constexpr qint64 second = 1'000'000'000;
    constexpr qint64 exp = 1'700'000'000;
    // 1,700,000,000 seconds become 1.7e18 nanoseconds, which fits into a signed 64-bit number with
    // its limit near 9.2e18.
    const qint64 atExp = exp * second;
    const QString token = tokenExpiringAt(exp);

    QTest::newRow("a second before") << token << atExp - second << false;
    // The token still holds at the very second of exp; it has to be passed, not just reached.
    QTest::newRow("exactly at exp") << token << atExp << false;
    QTest::newRow("one nanosecond after") << token << atExp + 1 << true;
    QTest::newRow("a second after") << token << atExp + second << true;
    QTest::newRow("exp zero") << tokenExpiringAt(0) << atExp << true;
    QTest::newRow("exp negative") << tokenExpiringAt(-5) << atExp << true;
    // This is 2^64-1, beyond the signed 64-bit range. Wrapped round it would be -1 and the token
    // would look long expired.
    QTest::newRow("exp far future") << tokenWith(R"({"exp":18446744073709551615})") << atExp << false;
    QTest::newRow("exp as text") << tokenWith(R"({"exp":"1"})") << atExp << false;
    // Numerically 1 and long past, but written as a fraction, so it does not count as an expiry.
    QTest::newRow("exp fractional") << tokenWith(R"({"exp":1.0})") << atExp << false;
    QTest::newRow("exp exponent") << tokenWith(R"({"exp":1e3})") << atExp << false;
    QTest::newRow("exp null") << tokenWith(R"({"exp":null})") << atExp << false;
    QTest::newRow("no exp") << tokenWith(R"({"sub":"7"})") << atExp << false;
    // The claims must be an object; an exp inside a list is not searched for.
    QTest::newRow("claims a list") << tokenWith(R"([{"exp":1}])") << atExp << false;
    QTest::newRow("claims not JSON") << tokenWith(R"({"exp":1)") << atExp << false;
    // The exp of 1 is intact, but the invalid bytes elsewhere make the whole claims text
    // unreadable.
    QTest::newRow("claims not UTF-8") << tokenWith("{\"exp\":1,\"n\":\"\xff\xfe\"}") << atExp << false;
    QTest::newRow("undecodable") << "a.!!!!.c" << atExp << false;
    // Five characters leave one over after a group of four, and no Base64 text can have that
    // length.
    QTest::newRow("impossible length") << "a.abcde.c" << atExp << false;
    // With exp at 1 this would be expired if it were read, so the result shows that the number of
    // parts is checked first.
    QTest::newRow("two parts") << tokenExpiringAt(1).section(QLatin1Char('.'), 0, 1) << atExp << false;
    QTest::newRow("four parts") << tokenExpiringAt(1) + ".x" << atExp << false;
    QTest::newRow("empty") << "" << atExp << false;

    // Payload lengths that need zero, one and two fill characters; already padded works too.
    for (const QByteArray &claims : {QByteArray(R"({"exp":1})"), QByteArray(R"({"exp":12})"), QByteArray(R"({"exp":123})")}) {
        // 9 bytes encode to 12 characters and need no fill, 10 bytes to 14 and need two, 11 bytes
        // to 15 and need one. With exp at 1, 12 or 123, each token is expired once its claims are
        // decoded.
        QTest::addRow("padding for %d bytes", int(claims.size())) << tokenWith(claims) << atExp << true;
    }
    // The 10 bytes keep their two trailing fill characters here, and the part must still decode.
    QTest::newRow("padded middle") << QString::fromLatin1("aGVhZGVy." + QByteArray(R"({"exp":12})").toBase64(QByteArray::Base64UrlEncoding) + ".sig")
                                   << atExp << true;
    // The question mark at byte 14 ends a group of three and gives an underscore, and the last
    // angle bracket ends the next group and gives a hyphen. Both differ from the standard
    // alphabet, so a plain Base64 decoder would fail on them.
    QTest::newRow("URL-safe characters") << tokenWith(R"({"exp":1,"x":"?>?>"})") << atExp << true;
}

void TestAuthRepository::isExpired()
{
    QFETCH(QString, token);
    QFETCH(qint64, nowNanos);
    QFETCH(bool, expired);

    // The column counts nanoseconds since the epoch; the cast brings them to the resolution of
    // this platform's clock.
    const system_clock::time_point now{duration_cast<system_clock::duration>(nanoseconds(nowNanos))};
    QCOMPARE(jwt::isExpired(token, now), expired);
}

// The object sent has a fixed form: the same five keys in the same order, whatever the payload
// holds.
void TestAuthRepository::devicePayload_data()
{
    QTest::addColumn<DevicePayload>("payload");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("full") << ApiTestRegistry::samplePayload() << sampleDeviceData;
    // An empty payload still sends all five keys, each as null, rather than leaving them out.
    QTest::newRow("failed collection") << DevicePayload()
        << QByteArray(R"({"platform":null,"model":null,"os_version":null,"app_version":null,"device_id":null})");
    DevicePayload shuffled;
    shuffled.insert(QStringLiteral("device_id"), QStringLiteral("ff"));
    // A key outside the five, which must not appear in the body.
    shuffled.insert(QStringLiteral("extra"), QStringLiteral("x"));
    shuffled.insert(QStringLiteral("platform"), QStringLiteral("linux"));
    QTest::newRow("partial, other order") << shuffled
        << QByteArray(R"({"platform":"linux","model":null,"os_version":null,"app_version":null,"device_id":"ff"})");
}

// Looks at the payload from the outside, through the body of a sign-in request.
void TestAuthRepository::devicePayload()
{
    QFETCH(DevicePayload, payload);
    QFETCH(QByteArray, json);

    // What sign-in sends as device_data (the server refuses; the body has been sent by then).
    _server->setResponse(QStringLiteral("/auth/login"), Response::json(R"({"detail":"no"})", 401));
    // A registry of its own, as the payload is given at construction and the one from init() has
    // the sample payload.
    ApiTestRegistry registry(_server->url(QString()), payload);
    // The outcome is ignored on purpose; the request is all that matters here.
    awaitTask(registry.container().read(authRepositoryProvider).login(QStringLiteral("a@b.hu"), QStringLiteral("x")));
    const auto sent = _server->requestsTo(QStringLiteral("/auth/login"));
    QCOMPARE(sent.size(), 1);
    const auto body = json::parse(sent[0].body);
    // Both checks guard the line below, which needs a parsed body that has the key.
    QVERIFY(body && body->contains("device_data"));
    QCOMPARE(json::serialize(body->at("device_data")), json);
}

void TestAuthRepository::logoutAndCacheUser()
{
    store().values.insert(QStringLiteral("access_token"), QStringLiteral("a.b.c"));
    store().values.insert(QStringLiteral("auth_user"), cachedUserText(email));
    store().values.insert(QStringLiteral("avatar_image"), QStringLiteral("AAAA"));

    User user;
    user.id = QStringLiteral("9");
    user.email = QStringLiteral("uj@example.hu");
    // The record of another user is already stored, so this shows that caching overwrites it.
    QVERIFY_OK(awaitTask(repository().cacheUser(user)));
    QCOMPARE(store().values.value("auth_user").toUtf8(), json::serialize(user.toJson()));

    QVERIFY_OK(awaitTask(repository().logout()));
    // Signing out removes the token, the user and the avatar image, and leaves the three
    // preferences.
    QCOMPARE(store().values.keys(), (QStringList{"device_id", "locale_code", "theme_mode"}));
    // Signing out never reaches the server.
    QVERIFY(_server->requests().isEmpty());
}

// Runs the tests on a core application without a GUI; the event loop it provides is what the HTTP
// calls need.
QTEST_GUILESS_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
