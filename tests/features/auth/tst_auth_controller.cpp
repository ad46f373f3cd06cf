/*
 * Tests an auth controller between a scripted HTTP server and a key-value store that the tests can
 * fill and inspect directly. A test first sets the stored values and the server's answers, then
 * reads the controller from the registry's container, and the session check runs from there. It
 * then compares the controller's state, the number of changed signals and what is left in the
 * store. The store can hold back its answers until release(), which lets a test look at the
 * controller while its state is still unknown. Each test function and each data row gets a new
 * server, store and registry.
 */
#include "core/network/api_exception.h"
#include "features/auth/application/auth_controller.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/gated_store.h"
#include "support/scripted_http_server.h"

#include <QSignalSpy>
#include <QtTest>

using Response = ScriptedHttpServer::Response;
using namespace std::chrono;

namespace {

// The user the server answers with. The name differs from the one in the cached record, so a test
// can tell which of the two sources was used.
const QByteArray serverUser = R"({"id":7,"full_name":"Teszt Anna","email":"anna@example.hu"})";

// Builds a token of three parts joined by dots whose middle part is a base64url payload with an
// expiry one hour ahead. It is worked out at each call, so the token can't go stale. The last part
// is plain text and no real signature.
QString validToken()
{
    const qint64 exp = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + 3600;
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
           + QString::fromLatin1(QByteArray(R"({"exp":)" + QByteArray::number(exp) + "}")
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".sig");
}

// The expiry is 1000 seconds after the epoch, long past on any clock that is set. The payload is
// 12 bytes, which encode to exactly 16 characters, so there is no padding to leave out as in
// validToken().
QString expiredToken()
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(QByteArray(R"({"exp":1000})").toBase64(QByteArray::Base64UrlEncoding))
           + QStringLiteral(".sig");
}

User userNamed(const QString &name, const QString &mail)
{
    User user;
    user.id = mail;
    user.email = mail;
    user.fullName = name;
    return user;
}

// The form in which a user is kept under "auth_user". The tests use it both to fill the store and
// to check what the controller wrote there.
QString cachedText(const User &user)
{
    return QString::fromUtf8(json::serialize(user.toJson()));
}

// Gives words for failure messages. The switch has no default, so a compiler can warn when a new
// status is not handled; the "?" is reached only by a value outside the three.
const char *statusName(AuthStatus status)
{
    switch (status) {
    case AuthStatus::unknown: return "unknown";
    case AuthStatus::authenticated: return "authenticated";
    case AuthStatus::unauthenticated: return "unauthenticated";
    }
    return "?";
}

} // namespace

class TestAuthController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startFollowsStoredSession_data();
    void startFollowsStoredSession();
    void loginSignsIn();
    void loginTellsWhenItsSessionIsNotSaved_data();
    void loginTellsWhenItsSessionIsNotSaved();
    void failedLoginKeepsState_data();
    void failedLoginKeepsState();
    void registrationKeepsState();
    void passwordResetKeepsState();
    void logoutClearsStoreBeforeSigningOut();
    void applyUserWhileSignedIn();
    void applyUserWhileNotSignedIn_data();
    void applyUserWhileNotSignedIn();

private:
    // A controller started over the given store contents; waits until the session check ends.
    AuthController &startedController();

    // Built in this order by init() and taken down in reverse by cleanup(), since the registry
    // works on top of the other two.
    std::unique_ptr<ScriptedHttpServer> _server;
    // Shared with the registry, so a test can fill and inspect the same store the controller uses.
    std::shared_ptr<GatedStore> _store;
    std::unique_ptr<ApiTestRegistry> _registry;
};

void TestAuthController::init()
{
    _server = std::make_unique<ScriptedHttpServer>();
    // The server has to be listening before its address is handed to the registry below. If this
    // fails, Qt Test skips the test function.
    QVERIFY(_server->listen());
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(serverUser));
    _store = std::make_shared<GatedStore>();
    // Store calls are answered at once by default; the tests that need a pending session check
    // turn holding on themselves.
    _store->holding = false;
    // These two entries don't belong to a session. They are here so that tests can check they
    // outlive a sign-out or a refused session.
    _store->values.insert(QStringLiteral("locale_code"), QStringLiteral("hu"));
    _store->values.insert(QStringLiteral("device_id"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    _registry = std::make_unique<ApiTestRegistry>(_server->url(QString()), ApiTestRegistry::samplePayload(),
                                                  seconds(10), _store);
}

void TestAuthController::cleanup()
{
    // The registry goes first, so nothing built on the store and the server is left when they go.
    _registry.reset();
    _store.reset();
    _server.reset();
}

AuthController &TestAuthController::startedController()
{
    // The token, the cached user and the server's answers must be in place before this call,
    // because the session check starts from what it finds then.
    AuthController &auth = _registry->container().read(authControllerProvider);
    // Runs the event loop for up to ten seconds. The failure is reported through qFail() because
    // the QVERIFY macros return without a value, which a function returning a reference can't do.
    // The controller is returned even then, still unknown, so the caller's own state check fails
    // as well.
    if (!QTest::qWaitFor([&] { return auth.state().status() != AuthStatus::unknown; }, 10000))
        QTest::qFail("the session check did not end", __FILE__, __LINE__);
    return auth;
}

void TestAuthController::startFollowsStoredSession_data()
{
    QTest::addColumn<QString>("token");   // empty: none stored
    QTest::addColumn<QString>("cached");  // empty: none stored
    QTest::addColumn<Response>("answer");
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<QString>("name");    // the signed-in user's name
    QTest::addColumn<bool>("tokenKept");

    const QString cached = cachedText(userNamed(QStringLiteral("Gyorsítótár"), QStringLiteral("anna@example.hu")));
    const Response fresh = Response::json(serverUser);
    // The "offline" rows use this: the server can be reached but answers 503, so no user comes
    // from it.
    const Response failing = Response{503, "text/plain", "down", {}, false};
    const auto in = AuthStatus::authenticated;
    const auto out = AuthStatus::unauthenticated;

    QTest::newRow("no session") << QString() << QString() << fresh << out << QString() << false;
    QTest::newRow("valid, server's user") << validToken() << cached << fresh << in << "Teszt Anna" << true;
    QTest::newRow("valid, offline with cache") << validToken() << cached << failing << in << "Gyorsítótár" << true;
    // With neither the server nor a cached user there is nobody to show, so the controller is
    // signed out. The token must stay, though, so that a later start can try again.
    QTest::newRow("valid, offline without cache") << validToken() << QString() << failing << out << QString() << true;
    // The server and the cached record would both supply a user here, so the row shows that the
    // expiry alone ends the session and removes the token.
    QTest::newRow("expired") << expiredToken() << cached << fresh << out << QString() << false;
    // A cached record that can't be read ends the check signed out even though the server would
    // answer with a user; the token is still kept.
    QTest::newRow("cached record broken") << validToken() << R"({"email":false})" << fresh << out << QString() << true;
}

void TestAuthController::startFollowsStoredSession()
{
    QFETCH(QString, token);
    QFETCH(QString, cached);
    QFETCH(Response, answer);
    QFETCH(AuthStatus, status);
    QFETCH(QString, name);
    QFETCH(bool, tokenKept);

    _server->setResponse(QStringLiteral("/auth/autologin"), answer);
    // An empty cell means that the key is missing from the store, not that it holds an empty text.
    if (!token.isEmpty())
        _store->values.insert(QStringLiteral("access_token"), token);
    if (!cached.isEmpty())
        _store->values.insert(QStringLiteral("auth_user"), cached);
    // Held only after the values are in. The session check then waits at the store, which leaves
    // time to see the unknown state and attach the spy before the one expected change.
    _store->holding = true;

    AuthController &auth = _registry->container().read(authControllerProvider);
    QSignalSpy changes(&auth, &AuthController::changed);
    QCOMPARE(auth.state(), AuthState::unknown());

    _store->release();
    QTRY_VERIFY(auth.state().status() != AuthStatus::unknown);
    // Compared by name so that a failure prints words instead of enum numbers.
    QCOMPARE(statusName(auth.state().status()), statusName(status));
    QCOMPARE(auth.state().user().has_value(), status == AuthStatus::authenticated);
    if (auth.state().user())
        QCOMPARE(auth.state().user()->fullName, name);
    // Exactly one signal: the controller goes from unknown straight to its final state, with no
    // step between for the page to flash.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(_store->values.contains("access_token"), tokenKept);
    QCOMPARE(_store->values.value("locale_code"), QStringLiteral("hu"));
}

void TestAuthController::loginSignsIn()
{
    // The sign-in answer carries a token and no user, so the name checked below has to come from
    // the /auth/autologin answer set in init().
    _server->setResponse(QStringLiteral("/auth/login"), Response::json(R"({"access_token":"h.p.s"})"));
    AuthController &auth = startedController();
    QCOMPARE(auth.state(), AuthState::unauthenticated());

    QSignalSpy changes(&auth, &AuthController::changed);
    QVERIFY_OK(awaitTask(auth.login(QStringLiteral("anna@example.hu"), QStringLiteral("pw"))));
    QCOMPARE(auth.state().status(), AuthStatus::authenticated);
    QCOMPARE(auth.state().user()->fullName, QStringLiteral("Teszt Anna"));
    QCOMPARE(changes.size(), 1);
    // The token is stored just as the server sent it.
    QCOMPARE(_store->values.value("access_token"), QStringLiteral("h.p.s"));
}

void TestAuthController::loginTellsWhenItsSessionIsNotSaved_data()
{
    QTest::addColumn<bool>("storeKeeps");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<int>("told");

    QTest::newRow("saved") << true << Response::json(R"({"access_token":"h.p.s"})") << 0;
    QTest::newRow("kept until the program closes") << false << Response::json(R"({"access_token":"h.p.s"})") << 1;
    // The store keeps nothing here either, but a refused sign-in has no session to save, so there
    // must be no notice.
    QTest::newRow("refused sign-in") << false << Response::json("", 401) << 0;
}

void TestAuthController::loginTellsWhenItsSessionIsNotSaved()
{
    QFETCH(bool, storeKeeps);
    QFETCH(Response, answer);
    QFETCH(int, told);
    _server->setResponse(QStringLiteral("/auth/login"), answer);
    _store->keepsValues = storeKeeps;
    AuthController &auth = startedController();

    QList<AuthStatus> statusWhenTold;
    // The status is recorded at the moment of the signal; reading it after the sign-in has ended
    // would not show which came first.
    connect(&auth, &AuthController::signInNotSaved, this, [&] { statusWhenTold << auth.state().status(); });
    // The outcome is not checked, because the refused row is meant to fail; this test is only
    // about the notice.
    awaitTask(auth.login(QStringLiteral("anna@example.hu"), QStringLiteral("pw")));
    QCOMPARE(statusWhenTold.size(), told);
    // Told once the session is there, so the message lands over the page the sign-in led to.
    for (AuthStatus status : statusWhenTold)
        QCOMPARE(status, AuthStatus::authenticated);
}

void TestAuthController::failedLoginKeepsState_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("message");  // empty: a non-API error

    // The body is empty, so the expected message can't have come from the server: it is the
    // program's own text for a 401.
    QTest::newRow("signed out, wrong password") << false << Response::json("", 401) << "Hibás email vagy jelszó.";
    QTest::newRow("signed out, no token in answer") << false << Response::json("{}") << QString();
    // Here the message is the server's "detail" text, passed on unchanged, and the existing
    // session must survive the failed attempt.
    QTest::newRow("signed in, server error") << true << Response::json(R"({"detail":"Karbantartás."})", 503) << "Karbantartás.";
}

void TestAuthController::failedLoginKeepsState()
{
    QFETCH(bool, signedIn);
    QFETCH(Response, answer);
    QFETCH(QString, message);

    // With a token in the store and the default answer from init(), the controller starts signed
    // in.
    if (signedIn)
        _store->values.insert(QStringLiteral("access_token"), validToken());
    _server->setResponse(QStringLiteral("/auth/login"), answer);
    AuthController &auth = startedController();
    // A copy, so it still holds the old state after the sign-in attempt.
    const AuthState before = auth.state();
    QCOMPARE(before.status(), signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);

    QSignalSpy changes(&auth, &AuthController::changed);
    const auto outcome = awaitTask(auth.login(QStringLiteral("anna@example.hu"), QStringLiteral("rossz")));
    if (message.isEmpty()) {
        // An answer without a token is reported as a TypeError and not as an ApiException, which
        // is for answers the API itself refused.
        QVERIFY2(outcome.errorAs<TypeError>(), outcome.describe().constData());
    } else {
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY2(error, outcome.describe().constData());
        QCOMPARE(error->message, message);
    }
    QCOMPARE(auth.state(), before);
    // Equal states alone would miss a change that was undone again; the signal count rules that
    // out.
    QCOMPARE(changes.size(), 0);
}

void TestAuthController::registrationKeepsState()
{
    // Creating an account succeeds but doesn't sign in: the controller must stay signed out, and
    // the same holds for the refusal with 409 below.
    _server->setResponse(QStringLiteral("/auth/register"), Response::json(R"({"full_name":"Új","email":"uj@example.hu"})", 201));
    AuthController &auth = startedController();
    QSignalSpy changes(&auth, &AuthController::changed);
    QVERIFY_OK(awaitTask(auth.registerAccount(QStringLiteral("uj@example.hu"), QStringLiteral("Új"), QStringLiteral("Jelszo123"))));
    QCOMPARE(auth.state(), AuthState::unauthenticated());
    QCOMPARE(changes.size(), 0);

    _server->setResponse(QStringLiteral("/auth/register"), Response::json(R"({"detail":"Ez az e-mail-cím már foglalt."})", 409));
    const auto refused = awaitTask(auth.registerAccount(QStringLiteral("uj@example.hu"), QStringLiteral("Új"), QStringLiteral("x")));
    QCOMPARE(refused.errorAs<ApiException>()->message, QStringLiteral("Ez az e-mail-cím már foglalt."));
    QCOMPARE(auth.state(), AuthState::unauthenticated());
}

void TestAuthController::passwordResetKeepsState()
{
    _server->setResponse(QStringLiteral("/auth/forgot-password"), Response::json(R"({"ok":true})"));
    AuthController &auth = startedController();
    QSignalSpy changes(&auth, &AuthController::changed);
    QVERIFY_OK(awaitTask(auth.forgotPassword(QStringLiteral("anna@example.hu"))));
    const auto sent = _server->requestsTo(QStringLiteral("/auth/forgot-password"));
    // Also guards the access to sent[0] in the next checks.
    QCOMPARE(sent.size(), 1);
    // Compared as parsed JSON, so spacing in the request doesn't matter, but an additional member
    // would fail the test.
    QCOMPARE(json::parse(sent[0].body), std::optional<Json>(Json{{"email", "anna@example.hu"}}));
    // The request must go out without a token, since someone who forgot the password has no
    // session to show.
    QVERIFY(!sent[0].header("Authorization"));

    _server->setResponse(QStringLiteral("/auth/forgot-password"), Response::json(R"({"detail":"Túl sok kérés."})", 429));
    const auto refused = awaitTask(auth.forgotPassword(QStringLiteral("anna@example.hu")));
    QVERIFY2(refused.errorAs<ApiException>(), refused.describe().constData());
    QCOMPARE(refused.errorAs<ApiException>()->message, QStringLiteral("Túl sok kérés."));
    QCOMPARE(auth.state(), AuthState::unauthenticated());
    QCOMPARE(changes.size(), 0);
}

void TestAuthController::logoutClearsStoreBeforeSigningOut()
{
    _store->values.insert(QStringLiteral("access_token"), validToken());
    // Belongs to the signed-in user, so it has to go at sign-out together with the token.
    _store->values.insert(QStringLiteral("avatar_image"), QStringLiteral("AAAA"));
    AuthController &auth = startedController();
    QCOMPARE(auth.state().status(), AuthStatus::authenticated);

    QStringList keysWhenSignedOut;
    // Reads the keys while the signal is being delivered. If the store were cleared after the
    // state change, the session's keys would still be in this list, even though they would be gone
    // by the time logout() ends.
    connect(&auth, &AuthController::changed, this, [&] { keysWhenSignedOut = _store->values.keys(); });
    QVERIFY_OK(awaitTask(auth.logout()));
    QCOMPARE(auth.state(), AuthState::unauthenticated());
    QCOMPARE(keysWhenSignedOut, (QStringList{"device_id", "locale_code"}));
    QCOMPARE(_server->requestsTo(QStringLiteral("/auth/autologin")).size(), 1);  // only the start-up check
}

void TestAuthController::applyUserWhileSignedIn()
{
    _store->values.insert(QStringLiteral("access_token"), validToken());
    AuthController &auth = startedController();
    QCOMPARE(auth.state().status(), AuthStatus::authenticated);

    const User renamed = userNamed(QStringLiteral("Átnevezett"), QStringLiteral("anna@example.hu"));
    QSignalSpy changes(&auth, &AuthController::changed);
    auth.applyUser(renamed);
    // Checked without waiting: applyUser() changes the state before it returns.
    QCOMPARE(auth.state(), AuthState::authenticated(renamed));
    QCOMPARE(changes.size(), 1);
    // The cache write is started, not awaited.
    QTRY_COMPARE(_store->values.value("auth_user"), cachedText(renamed));
}

void TestAuthController::applyUserWhileNotSignedIn_data()
{
    QTest::addColumn<bool>("checkPending");

    QTest::newRow("signed out") << false;
    QTest::newRow("still unknown") << true;
}

void TestAuthController::applyUserWhileNotSignedIn()
{
    QFETCH(bool, checkPending);

    // Holding the store keeps the session check from ending, so the controller stays unknown for
    // the pending row.
    _store->holding = checkPending;
    AuthController &auth = _registry->container().read(authControllerProvider);
    if (!checkPending)
        QTRY_COMPARE(auth.state(), AuthState::unauthenticated());
    const AuthState before = auth.state();

    QSignalSpy changes(&auth, &AuthController::changed);
    // The requests made so far are only counted, so that mid(asked) below gives just those made
    // from applyUser() on.
    const qsizetype asked = _store->asked.size();
    auth.applyUser(userNamed(QStringLiteral("Valaki"), QStringLiteral("valaki@example.hu")));
    // Nothing was changed, and no write was even asked for (a held one would be listed).
    QCOMPARE(auth.state(), before);
    QCOMPARE(changes.size(), 0);
    QVERIFY(!_store->asked.mid(asked).contains(QStringLiteral("write auth_user")));

    // Letting the check finish shows that the user given in the meantime was dropped and not put
    // aside: the controller ends signed out, and the checks below find no late write.
    if (checkPending) {
        _store->release();
        QTRY_COMPARE(auth.state(), AuthState::unauthenticated());
    }
    QVERIFY(!_store->asked.mid(asked).contains(QStringLiteral("write auth_user")));
    QVERIFY(!_store->values.contains("auth_user"));
}

QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
