/*
 * Runs the profile, sessions and avatar controllers against a scripted HTTP server, an in-memory
 * store and a fake image picker, and checks the states they pass through and end in. A test
 * usually signs in with signedIn(), gets a controller past its first load with loaded(), scripts
 * the server's next answers, then awaits an operation. Afterwards it compares the controller's
 * state with the auth state, the stored values and the requests the server received. Order
 * matters: an answer or stored value has to be in place before the step that reads it. The last
 * avatar tests hold back store operations to fix the order in which overlapping loads end.
 */
#include "core/network/api_exception.h"
#include "core/platform/plugins.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/application/avatar_controller.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/sessions_controller.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/fake_image_picker.h"
#include "support/gated_store.h"
#include "support/scripted_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Response = ScriptedHttpServer::Response;
using namespace std::chrono;

namespace {

// The name is pasted in without escaping, so it must not contain a quote or a backslash. Id and
// email are the same for every user built here.
QByteArray userJson(const char *name, bool twoFactor = false)
{
    return QByteArray(R"({"id":7,"email":"anna@example.hu","full_name":")") + name + R"(","two_factor_enabled":)"
           + (twoFactor ? "true" : "false") + '}';
}

// Only the middle part is computed: an expiry one hour ahead, so the token cannot run out during a
// test. It is URL-safe Base64 without the closing fill, the form a JWT uses. The last part is a
// fixed word, not a signature.
QString validToken()
{
    const qint64 exp = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + 3600;
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
           + QString::fromLatin1(QByteArray(R"({"exp":)" + QByteArray::number(exp) + "}")
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".sig");
}

// Returns an empty name when the stored text does not parse, so a polling QTRY_COMPARE simply
// tries again until the record has been written.
QString cachedName(const MemoryStore &store)
{
    const auto cached = json::parse(store.values.value(QStringLiteral("auth_user")).toUtf8());
    return cached ? User::fromJson(*cached).fullName : QString();
}

// Also works on a loading or failed state that still holds an earlier list. A state without a
// value gives an empty list, just like a value with no sessions.
QStringList idsOf(const SessionsController::State &state)
{
    QStringList ids;
    if (const auto *sessions = state.valueOrNull())
        for (const ActiveSession &session : *sessions)
            ids << session.id;
    return ids;
}

// A failure whose body is plain text, so there is no JSON detail to take a message from.
const Response unavailable = Response{503, "text/plain", "down", {}, false};

} // namespace

class TestProfileControllers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and every data row, so stored
    // values and scripted answers do not carry over.
    void init();
    void cleanup();

    void profileInitialLoad_data();
    void profileInitialLoad();
    void profileRefresh();
    void profileRefreshFailureKeepsUser();
    void changeName();
    void failedChangesLeaveState_data();
    void failedChangesLeaveState();
    void forwardingOperations();
    void twoFactorSwitch();
    void enableTwoFactorWithoutUser();

    void sessionsLoadAndRefresh();
    void revoke_data();
    void revoke();

    void discardedAtSignOut();
    void discardedWhileRunning();

    void avatarInitialLoad_data();
    void avatarInitialLoad();
    void avatarFollowsAuthState();
    void avatarNewestLoadWins();
    void avatarPickOutdatesRunningLoads();
    void pick_data();
    void pick();

private:
    AuthController &signedIn();
    template<typename T>
    T &loaded(const Provider<T> &provider)
    {
        // The result is a plain reference and does not keep the controller alive. A test that
        // needs one beyond sign-out takes shared ownership with readShared(), as
        // discardedWhileRunning() does.
        T &holder = _registry->container().read(provider);
        // Waiting runs the event loop, which the network replies need. On a timeout qFail()
        // records the failure but does not leave the function, so the caller still gets the holder
        // and goes on.
        if (!QTest::qWaitFor([&] { return !holder.state().isLoading(); }, 10000))
            QTest::qFail("the initial load did not end", __FILE__, __LINE__);
        return holder;
    }

    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<ApiTestRegistry> _registry;
    // Kept here as well as registered, so that a test can set the next choice and look at the
    // recorded calls.
    std::shared_ptr<FakeImagePicker> _picker;
};

void TestProfileControllers::init()
{
    _server = std::make_unique<ScriptedHttpServer>();
    // The server has to listen first, as its address goes into the registry built below.
    QVERIFY(_server->listen());
    // The default answers: a known user and two sessions, the first of them current. Tests replace
    // them path by path.
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(userJson("Teszt Anna")));
    _server->setResponse(QStringLiteral("/auth/sessions"), Response::json(R"([{"id":"s-1","current":true},{"id":"s-2"}])"));
    _registry = std::make_unique<ApiTestRegistry>(_server->url(QString()));
    _registry->store->values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    _picker = std::make_shared<FakeImagePicker>();
    plugins::registerImagePicker(_picker);
}

void TestProfileControllers::cleanup()
{
    // The picker registration is global to the process and would otherwise outlive the test. The
    // registry goes before the server it talks to; resetting a server that a test has already
    // dropped does nothing.
    plugins::registerImagePicker(nullptr);
    _registry.reset();
    _server.reset();
}

// Signs in the way a restart does, from a stored token. The token must be in the store before the
// first read of the auth controller. The check uses one request to /auth/autologin, which tests
// that count requests must include.
AuthController &TestProfileControllers::signedIn()
{
    _registry->store->values.insert(QStringLiteral("access_token"), validToken());
    AuthController &auth = _registry->container().read(authControllerProvider);
    if (!QTest::qWaitFor([&] { return auth.state().status() == AuthStatus::authenticated; }, 10000))
        QTest::qFail("the stored session was not signed in", __FILE__, __LINE__);
    return auth;
}

void TestProfileControllers::profileInitialLoad_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("name");  // empty: the error state

    // Sign-in gets the default "Teszt Anna" and only the profile's own load gets "Friss", so the
    // two users can be told apart.
    QTest::newRow("server answers") << true << Response::json(userJson("Friss")) << "Friss";
    // A failed load falls back to the user the auth state already holds, and this counts as a
    // value, not an error.
    QTest::newRow("offline, known user") << true << unavailable << "Teszt Anna";
    QTest::newRow("offline, nobody known") << false << unavailable << QString();
}

void TestProfileControllers::profileInitialLoad()
{
    QFETCH(bool, signIn);
    QFETCH(Response, answer);
    QFETCH(QString, name);

    AuthController &auth = signIn ? signedIn() : _registry->container().read(authControllerProvider);
    // Replaced only after sign-in, which would otherwise meet the 503 too.
    _server->setResponse(QStringLiteral("/auth/autologin"), answer);
    // A copy, so that the comparison at the end is with the state before the load.
    const AuthState authBefore = auth.state();

    ProfileController &profile = _registry->container().read(profileControllerProvider);
    // Checked straight after the read, before the event loop has had a turn to deliver the answer.
    QVERIFY(profile.state().isInitialLoading());
    QTRY_VERIFY(!profile.state().isLoading());
    if (name.isEmpty()) {
        QVERIFY(profile.state().hasError());
        QVERIFY(!profile.state().hasValue());
        QVERIFY(profile.state().valueOrNull() == nullptr);
    } else {
        QVERIFY(!profile.state().hasError());
        QCOMPARE(profile.state().valueOrNull()->fullName, name);
    }
    // The initial load never hands its user to the auth state.
    QCOMPARE(auth.state(), authBefore);
}

void TestProfileControllers::profileRefresh()
{
    AuthController &auth = signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(userJson("Frissített")));

    QList<ProfileController::State> seen;
    // Stores a copy of the state at each signal, so the loading step in between can still be
    // examined once the refresh is over.
    connect(&profile, &ProfileController::changed, this, [&] { seen << profile.state(); });
    QVERIFY_OK(awaitTask(profile.refresh()));

    // Exactly two steps: loading with the old user still present, which is why it is not an
    // initial load, and then the new user.
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].isLoading() && !seen[0].isInitialLoading());
    QCOMPARE(seen[0].valueOrNull()->fullName, QStringLiteral("Teszt Anna"));
    QCOMPARE(profile.state().valueOrNull()->fullName, QStringLiteral("Frissített"));
    QVERIFY(!profile.state().isLoading() && !profile.state().hasError());
    // Unlike the initial load, a refresh passes its user on to the auth state and from there to
    // the stored record. The write may end after the refresh does, hence the polling below.
    QCOMPARE(auth.state().user()->fullName, QStringLiteral("Frissített"));
    QTRY_COMPARE(cachedName(*_registry->store), QStringLiteral("Frissített"));
}

void TestProfileControllers::profileRefreshFailureKeepsUser()
{
    AuthController &auth = signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(R"({"detail":"Karbantartás."})", 503));

    // The task itself succeeds although the server refuses: a failed refresh is reported through
    // the state, next to the user loaded before.
    QVERIFY_OK(awaitTask(profile.refresh()));
    QVERIFY(profile.state().hasError());
    QVERIFY(!profile.state().isLoading());
    QCOMPARE(profile.state().valueOrNull()->fullName, QStringLiteral("Teszt Anna"));
    // The state holds a std::exception_ptr, whose type and message can only be reached by throwing
    // it again.
    try {
        std::rethrow_exception(profile.state().error());
    } catch (const ApiException &e) {
        QCOMPARE(e.message, QStringLiteral("Karbantartás."));
    } catch (...) {
        QFAIL("the error state holds another error");
    }
    QCOMPARE(auth.state().user()->fullName, QStringLiteral("Teszt Anna"));
}

void TestProfileControllers::changeName()
{
    AuthController &auth = signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    _server->setResponse(QStringLiteral("/users/me"), Response::json(userJson("Új Név")));

    // The changed user has to arrive in three places: the profile, the auth state and the stored
    // record, which may be written a little later.
    QVERIFY_OK(awaitTask(profile.changeName(QStringLiteral("Új Név"))));
    QCOMPARE(profile.state().valueOrNull()->fullName, QStringLiteral("Új Név"));
    QCOMPARE(auth.state().user()->fullName, QStringLiteral("Új Név"));
    QTRY_COMPARE(cachedName(*_registry->store), QStringLiteral("Új Név"));
    // Compared byte for byte, so the accented letters must be sent as UTF-8 and not as escapes.
    QCOMPARE(_server->requestsTo(QStringLiteral("/users/me")).constFirst().body, QByteArray(R"({"full_name":"Új Név"})"));
}

void TestProfileControllers::failedChangesLeaveState_data()
{
    // The name selects a branch in the test below. A new operation needs its own branch there,
    // because the last one takes every name not listed before it.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");

    QTest::newRow("changeName") << "changeName" << "/users/me";
    QTest::newRow("changeEmail") << "changeEmail" << "/auth/change-email";
    QTest::newRow("changePassword") << "changePassword" << "/auth/change-password";
    QTest::newRow("beginTwoFactorSetup") << "beginTwoFactorSetup" << "/auth/2fa/setup";
    QTest::newRow("enableTwoFactor") << "enableTwoFactor" << "/auth/2fa/enable";
    QTest::newRow("disableTwoFactor") << "disableTwoFactor" << "/auth/2fa/disable";
}

void TestProfileControllers::failedChangesLeaveState()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);

    AuthController &auth = signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    _server->setResponse(path, Response::json(R"({"detail":"Érvénytelen vagy lejárt kód."})", 400));
    const User before = *profile.state().valueOrNull();
    const AuthState authBefore = auth.state();
    // Begins after the initial load, so it counts only signals from the operation itself. None is
    // expected, not even for a passing loading state.
    QSignalSpy changes(&profile, &ProfileController::changed);

    // The operations return different result types; the error is the part they share, so only that
    // is kept.
    std::exception_ptr error;
    if (operation == QLatin1String("changeName"))
        error = awaitTask(profile.changeName(QStringLiteral("X"))).error;
    else if (operation == QLatin1String("changeEmail"))
        error = awaitTask(profile.changeEmail(QStringLiteral("x@example.hu"), QStringLiteral("pw"))).error;
    else if (operation == QLatin1String("changePassword"))
        error = awaitTask(profile.changePassword(QStringLiteral("pw"), QStringLiteral("pw2"))).error;
    else if (operation == QLatin1String("beginTwoFactorSetup"))
        error = awaitTask(profile.beginTwoFactorSetup()).error;
    else if (operation == QLatin1String("enableTwoFactor"))
        error = awaitTask(profile.enableTwoFactor(QStringLiteral("000000"))).error;
    else
        error = awaitTask(profile.disableTwoFactor(QStringLiteral("000000"))).error;

    QVERIFY(error);
    // The text the server put in "detail" is what the caller gets to show.
    QCOMPARE(describeException(error), QStringLiteral("Érvénytelen vagy lejárt kód."));
    QCOMPARE(changes.size(), 0);
    QCOMPARE(*profile.state().valueOrNull(), before);
    QCOMPARE(auth.state(), authBefore);
}

// These calls only pass on what the server says. The profile's state must stay as it was, without
// a single signal.
void TestProfileControllers::forwardingOperations()
{
    signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    _server->setResponse(QStringLiteral("/auth/2fa/setup"), Response::json(R"({"secret":"JBSWY3DP","otpauth_uri":"otpauth://totp/x"})"));
    _server->setResponse(QStringLiteral("/auth/change-email"), Response::json(R"({"detail":"Elküldtük."})", 202));
    _server->setResponse(QStringLiteral("/auth/change-password"), Response::json(R"({"detail":"Kész."})"));
    QSignalSpy changes(&profile, &ProfileController::changed);

    const auto setup = awaitTask(profile.beginTwoFactorSetup());
    QVERIFY_OK(setup);
    QCOMPARE(setup->secret, QStringLiteral("JBSWY3DP"));
    QCOMPARE(setup->otpauthUri, QStringLiteral("otpauth://totp/x"));
    QVERIFY_OK(awaitTask(profile.changeEmail(QStringLiteral("uj@example.hu"), QStringLiteral("pw"))));
    QVERIFY_OK(awaitTask(profile.changePassword(QStringLiteral("pw"), QStringLiteral("pw2"))));
    // The address changes only once confirmed: the local record keeps the old one.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(profile.state().valueOrNull()->email, QStringLiteral("anna@example.hu"));
}

// Neither answer contains a user, so the controller has to change the flag itself, in the profile
// and the auth state, and the stored record has to follow.
void TestProfileControllers::twoFactorSwitch()
{
    AuthController &auth = signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    _server->setResponse(QStringLiteral("/auth/2fa/enable"), Response::json(R"({"recovery_codes":["aaaa-1111","bbbb-2222"]})"));
    _server->setResponse(QStringLiteral("/auth/2fa/disable"), Response::json(R"({"detail":"Kikapcsolva."})"));

    const auto codes = awaitTask(profile.enableTwoFactor(QStringLiteral("123456")));
    QVERIFY_OK(codes);
    QCOMPARE(*codes, (QStringList{"aaaa-1111", "bbbb-2222"}));
    QVERIFY(profile.state().valueOrNull()->twoFactorEnabled);
    QVERIFY(auth.state().user()->twoFactorEnabled);
    // Looks for the exact text without spaces, so the record must be written as compact JSON.
    QTRY_VERIFY(_registry->store->values.value("auth_user").contains(QLatin1String(R"("two_factor_enabled":true)")));

    QVERIFY_OK(awaitTask(profile.disableTwoFactor(QStringLiteral("654321"))));
    QVERIFY(!profile.state().valueOrNull()->twoFactorEnabled);
    QVERIFY(!auth.state().user()->twoFactorEnabled);
    QTRY_VERIFY(_registry->store->values.value("auth_user").contains(QLatin1String(R"("two_factor_enabled":false)")));
    // The local copy is updated; the profile is not fetched again.
    QCOMPARE(_server->requestsTo(QStringLiteral("/auth/autologin")).size(), 2);
}

void TestProfileControllers::enableTwoFactorWithoutUser()
{
    // Nobody signs in here, so the failed load has no known user to fall back on and ends without
    // a value.
    _server->setResponse(QStringLiteral("/auth/autologin"), unavailable);
    ProfileController &profile = loaded(profileControllerProvider);
    QVERIFY(profile.state().hasError() && !profile.state().hasValue());
    _server->setResponse(QStringLiteral("/auth/2fa/enable"), Response::json(R"({"recovery_codes":["c-1"]})"));
    QSignalSpy changes(&profile, &ProfileController::changed);

    const auto codes = awaitTask(profile.enableTwoFactor(QStringLiteral("123456")));
    QVERIFY_OK(codes);
    // The recovery codes must reach the caller even though there is no user whose flag could be
    // switched; the error state stays untouched.
    QCOMPARE(*codes, QStringList{"c-1"});
    QCOMPARE(changes.size(), 0);
    QVERIFY(profile.state().hasError() && !profile.state().hasValue());
}

void TestProfileControllers::sessionsLoadAndRefresh()
{
    signedIn();
    SessionsController &sessions = _registry->container().read(sessionsControllerProvider);
    QVERIFY(sessions.state().isInitialLoading());
    QTRY_VERIFY(!sessions.state().isLoading());
    QCOMPARE(idsOf(sessions.state()), (QStringList{"s-1", "s-2"}));
    QVERIFY(sessions.state().valueOrNull()->constFirst().isCurrent);

    _server->setResponse(QStringLiteral("/auth/sessions"), unavailable);
    // As with the profile, a failed refresh ends normally and leaves the old list beside the
    // error.
    QVERIFY_OK(awaitTask(sessions.refresh()));
    QVERIFY(sessions.state().hasError());
    QCOMPARE(idsOf(sessions.state()), (QStringList{"s-1", "s-2"}));

    // The list may also come wrapped in an object under "sessions", not just as a bare array as in
    // the first load.
    _server->setResponse(QStringLiteral("/auth/sessions"), Response::json(R"({"sessions":[{"id":"s-3"}]})"));
    QVERIFY_OK(awaitTask(sessions.refresh()));
    QVERIFY(!sessions.state().hasError());
    QCOMPARE(idsOf(sessions.state()), QStringList{"s-3"});
}

void TestProfileControllers::revoke_data()
{
    QTest::addColumn<bool>("others");
    QTest::addColumn<int>("status");

    QTest::newRow("revoke") << false << 200;
    QTest::newRow("revoke refused") << false << 404;
    QTest::newRow("revoke others") << true << 200;
    QTest::newRow("revoke others refused") << true << 500;
}

void TestProfileControllers::revoke()
{
    QFETCH(bool, others);
    QFETCH(int, status);

    signedIn();
    SessionsController &sessions = loaded(sessionsControllerProvider);
    const QString path = others ? QStringLiteral("/auth/sessions/revoke-others") : QStringLiteral("/auth/sessions/s-2");
    _server->setResponse(path, Response::json(R"({"detail":"A munkamenet nem található."})", status));
    // The shorter list is in place before the call. A reload would therefore show s-1 alone, and a
    // list that still has both sessions proves that none took place.
    _server->setResponse(QStringLiteral("/auth/sessions"), Response::json(R"([{"id":"s-1","current":true}])"));
    // The initial load has already asked for the list, so the checks below count from here: one
    // more request after a success, none after a refusal.
    const auto loads = _server->requestsTo(QStringLiteral("/auth/sessions")).size();

    const auto outcome = awaitTask(others ? sessions.revokeOthers() : sessions.revoke(QStringLiteral("s-2")));
    if (status == 200) {
        QVERIFY_OK(outcome);
        // Finished only once the list has been reloaded.
        QCOMPARE(idsOf(sessions.state()), QStringList{"s-1"});
        QCOMPARE(_server->requestsTo(QStringLiteral("/auth/sessions")).size(), loads + 1);
    } else {
        QVERIFY2(outcome.errorAs<ApiException>(), outcome.describe().constData());
        QCOMPARE(idsOf(sessions.state()), (QStringList{"s-1", "s-2"}));
        QCOMPARE(_server->requestsTo(QStringLiteral("/auth/sessions")).size(), loads);
    }
    // The revoke request is sent once, whether it is accepted or refused.
    QCOMPARE(_server->requestsTo(path).size(), 1);
}

void TestProfileControllers::discardedAtSignOut()
{
    AuthController &auth = signedIn();
    ProfileController &profile = loaded(profileControllerProvider);
    loaded(sessionsControllerProvider);
    QCOMPARE(profile.state().valueOrNull()->fullName, QStringLiteral("Teszt Anna"));

    // One signal for each provider the container discards; the two expected at sign-out are the
    // profile and the sessions.
    QSignalSpy discarded(&_registry->container(), &ProviderContainer::invalidated);
    auth.applyUser(*auth.state().user());  // staying signed in keeps them
    QCOMPARE(discarded.size(), 0);

    // From here on the old reference must not be used, since the container has let go of that
    // controller. The lines below read the providers anew.
    QVERIFY_OK(awaitTask(auth.logout()));
    QCOMPARE(discarded.size(), 2);
    QVERIFY(!_registry->container().exists(profileControllerProvider));
    QVERIFY(!_registry->container().exists(sessionsControllerProvider));

    // Another account signs in: the next readers see its data, not the old account's.
    _server->setResponse(QStringLiteral("/auth/login"), Response::json(R"({"access_token":"other.account.token"})"));
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::json(R"({"id":8,"email":"bela@example.hu","full_name":"Másik Béla"})"));
    _server->setResponse(QStringLiteral("/auth/sessions"), Response::json(R"([{"id":"b-1"}])"));
    QVERIFY_OK(awaitTask(auth.login(QStringLiteral("bela@example.hu"), QStringLiteral("pw"))));
    QCOMPARE(loaded(profileControllerProvider).state().valueOrNull()->fullName, QStringLiteral("Másik Béla"));
    QCOMPARE(idsOf(loaded(sessionsControllerProvider).state()), QStringList{"b-1"});
}

void TestProfileControllers::discardedWhileRunning()
{
    AuthController &auth = signedIn();
    // Shared ownership, so that the test decides when its own hold on the controller ends.
    auto profile = _registry->container().readShared(profileControllerProvider);
    QTRY_VERIFY(!profile->state().isLoading());
    auto sessions = _registry->container().readShared(sessionsControllerProvider);
    QTRY_VERIFY(!sessions->state().isLoading());

    // Both reloads hang; sign-out discards the holders while their coroutines wait.
    _server->setResponse(QStringLiteral("/auth/autologin"), Response::never());
    _server->setResponse(QStringLiteral("/auth/sessions"), Response::never());
    auto profileRefresh = profile->refresh();
    auto sessionsRefresh = sessions->refresh();
    // Watches the controller without keeping it alive. Once the two pointers below are reset and
    // sign-out has emptied the container, only the running refresh can still hold it.
    std::weak_ptr<ProfileController> watchedProfile = profile;
    profile.reset();
    sessions.reset();
    QVERIFY_OK(awaitTask(auth.logout()));
    QVERIFY(!_registry->container().exists(profileControllerProvider));
    QVERIFY(!watchedProfile.expired());  // kept by its running refresh

    // The server goes away; the waiting requests fail and the discarded holders finish quietly.
    _server.reset();
    // Both tasks must end without an error although their requests failed and nobody reads the
    // controllers any more. With the refresh over, the last hold on the profile goes too.
    QVERIFY_OK(awaitTask(std::move(profileRefresh)));
    QVERIFY_OK(awaitTask(std::move(sessionsRefresh)));
    QTRY_VERIFY(watchedProfile.expired());
}

void TestProfileControllers::avatarInitialLoad_data()
{
    // The marker separates a missing entry from an entry holding empty text; both must give no
    // picture.
    QTest::addColumn<QString>("stored");  // "<none>": nothing stored
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("picture");

    QTest::newRow("nothing stored") << "<none>" << QByteArray() << false;
    QTest::newRow("empty text") << "" << QByteArray() << false;
    QTest::newRow("picture") << "iVBORw0KGgo=" << QByteArray("\x89PNG\r\n\x1a\n") << true;
    // Uses the two characters in which standard Base64 differs from the URL-safe kind. Four
    // characters give three bytes: 62, 63, 62, 63 in six bits each are fb ff bf.
    QTest::newRow("standard alphabet") << "+/+/" << QByteArray("\xfb\xff\xbf") << true;
    // Decoding has to be strict. Qt's default skips foreign characters and would make bytes out of
    // this text and the next one.
    QTest::newRow("not Base64") << "@@nem kép@@" << QByteArray() << false;
    // Each half is valid by itself ("ABC" and "DEF"); the line break alone makes the text
    // unusable.
    QTest::newRow("line break inside") << "QUJD\nREVG" << QByteArray() << false;
    QTest::newRow("lone character") << "i" << QByteArray() << false;
    // The same characters as in the last row, which adds the closing "=" and decodes to "AB". The
    // fill is required, not optional.
    QTest::newRow("fill missing") << "QUI" << QByteArray() << false;
    QTest::newRow("fill alone") << "====" << QByteArray() << false;
    QTest::newRow("fill given") << "QUI=" << QByteArray("AB") << true;
}

void TestProfileControllers::avatarInitialLoad()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, picture);

    if (stored != QLatin1String("<none>"))
        _registry->store->values.insert(QStringLiteral("avatar_image"), stored);
    signedIn();  // without a session the start-up check clears the picture
    AvatarController &avatar = loaded(avatarControllerProvider);
    // Text that cannot be decoded counts as no picture, not as a failed load.
    QVERIFY(!avatar.state().hasError());
    QCOMPARE(avatar.picture().has_value(), picture);
    if (picture)
        QCOMPARE(*avatar.picture(), bytes);
}

void TestProfileControllers::avatarFollowsAuthState()
{
    // "QUJD" is Base64 for "ABC", and "REVG" further down for "DEF".
    _registry->store->values.insert(QStringLiteral("avatar_image"), QStringLiteral("QUJD"));
    AuthController &auth = signedIn();
    AvatarController &avatar = loaded(avatarControllerProvider);
    QCOMPARE(avatar.picture(), std::optional<QByteArray>("ABC"));

    // Any change of the auth state loads the picture again, keeping the old one meanwhile.
    _registry->store->values.insert(QStringLiteral("avatar_image"), QStringLiteral("REVG"));
    QList<AvatarController::State> seen;
    connect(&avatar, &AvatarController::changed, this, [&] { seen << avatar.state(); });
    // The same user is applied again, and even that makes the picture load anew. Changing the
    // store alone does not tell the controller anything.
    auth.applyUser(*auth.state().user());
    QTRY_COMPARE(avatar.picture(), std::optional<QByteArray>("DEF"));
    QVERIFY(seen.constFirst().isLoading());
    QCOMPARE(*seen.constFirst().valueOrNull(), std::optional<QByteArray>("ABC"));

    QVERIFY_OK(awaitTask(auth.logout()));
    QTRY_VERIFY(!avatar.state().isLoading());
    // Sign-out removes the stored picture, so the load that follows it finds nothing.
    QCOMPARE(avatar.picture(), std::nullopt);
}

namespace {

// A picture file of `size` with a transparent left half and an opaque blue right half.
QByteArray pictureFile(QSize size, const char *format)
{
    // The format needs an alpha channel, because pick() checks what becomes of the transparent
    // half in a JPEG, which has no transparency.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG of `stored` size whose orientation tag says "turn it a quarter clockwise to view".
QByteArray rotatedJpeg(QSize stored)
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // For a JPEG this writes a tag and leaves the pixels as they are: a file of 800 x 400 is to be
    // viewed as 400 x 800.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(image);
    return bytes;
}

} // namespace

// Two auth changes start two loads; the store answers the newer one first. The older answer,
// read before a sign-out cleared the picture, must not bring the picture back.
void TestProfileControllers::avatarNewestLoadWins()
{
    auto gated = std::make_shared<GatedStore>();
    // The gate stays open through sign-in and the first load, which would otherwise wait for a
    // release that comes only later.
    gated->holding = false;
    gated->values.insert(QStringLiteral("avatar_image"), QStringLiteral("QUJD"));
    // Replaces the registry made by init(), so it has to come before signedIn(), which reads from
    // the current one.
    _registry = std::make_unique<ApiTestRegistry>(_server->url(QString()), ApiTestRegistry::samplePayload(),
                                                  seconds(10), gated);
    AuthController &auth = signedIn();
    AvatarController &avatar = loaded(avatarControllerProvider);
    QCOMPARE(avatar.picture(), std::optional<QByteArray>("ABC"));

    // Holds back only the picture's entry; the auth controller's own use of the store goes on.
    gated->onlyKey = QStringLiteral("avatar_image");
    // A read takes its value when it is asked for, not when it is released. The older load
    // therefore still carries "ABC" after the entry has been removed.
    gated->readsWhenAsked = true;
    gated->holding = true;
    auth.applyUser(*auth.state().user());  // the older load reads "ABC"
    // Makes sure the older load has reached the store before the entry is removed; otherwise both
    // loads would find nothing and the order would not matter.
    QTRY_COMPARE(gated->waiting(), 1);
    gated->values.remove(QStringLiteral("avatar_image"));
    auth.applyUser(*auth.state().user());  // the newer one reads nothing
    QTRY_COMPARE(gated->waiting(), 2);

    gated->releaseNewest();
    QTRY_COMPARE(gated->waiting(), 1);
    // The newer load settles the state although the older one is still waiting.
    QTRY_VERIFY(!avatar.state().isLoading());
    QCOMPARE(avatar.picture(), std::nullopt);

    // Counts only what the late answer causes: it must be dropped without even a signal.
    QSignalSpy changes(&avatar, &AvatarController::changed);
    gated->release();
    QTRY_COMPARE(gated->waiting(), 0);
    QCOMPARE(avatar.picture(), std::nullopt);
    QCOMPARE(changes.size(), 0);
}

// A load that began before a picture was picked ends after it: the picked picture stays.
void TestProfileControllers::avatarPickOutdatesRunningLoads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("new.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pictureFile(QSize(8, 8), "PNG"));
    // Closing writes out what is still buffered, so the controller reads a whole file.
    file.close();
    _picker->chosenPath = file.fileName();

    auto gated = std::make_shared<GatedStore>();
    gated->holding = false;
    gated->values.insert(QStringLiteral("avatar_image"), QStringLiteral("QUJD"));
    _registry = std::make_unique<ApiTestRegistry>(_server->url(QString()), ApiTestRegistry::samplePayload(),
                                                  seconds(10), gated);
    AuthController &auth = signedIn();
    AvatarController &avatar = loaded(avatarControllerProvider);

    gated->onlyKey = QStringLiteral("avatar_image");
    gated->readsWhenAsked = true;
    gated->holding = true;
    auth.applyUser(*auth.state().user());  // a load reads "ABC" and waits
    QTRY_COMPARE(gated->waiting(), 1);
    // Not awaited yet: the task cannot end while its write is held, and the release has to come
    // from this test.
    auto picking = avatar.pick(ImageSource::gallery);
    QTRY_COMPARE(gated->waiting(), 2);  // the picture's write waits too
    // The newest one waiting is the write. The older read stays held until the pick is complete.
    gated->releaseNewest();
    QVERIFY_OK(awaitTask(std::move(picking)));
    const std::optional<QByteArray> picked = avatar.picture();
    // Rules out the old picture, so the comparison at the end cannot pass merely because nothing
    // was picked.
    QVERIFY(picked && *picked != "ABC");

    // The late read now delivers "ABC", which must not replace the picked picture.
    gated->release();
    QTRY_COMPARE(gated->waiting(), 0);
    QCOMPARE(avatar.picture(), picked);
}

void TestProfileControllers::pick_data()
{
    QTest::addColumn<QString>("choice");  // what the picker hands back
    QTest::addColumn<QByteArray>("file");
    // A default QSize counts as empty, which is how the test recognises the rows where the old
    // picture has to stay.
    QTest::addColumn<QSize>("stored");   // the stored picture's size; empty: nothing stored

    // The longer side decides: 400 / 1600 is a quarter, and a quarter of 1000 is 250.
    QTest::newRow("a large PNG: fits 400 x 400") << "file" << pictureFile(QSize(1600, 1000), "PNG") << QSize(400, 250);
    // Here the height decides: 300 x 400 / 900 is 133.3, stored as 133.
    QTest::newRow("a tall one") << "file" << pictureFile(QSize(300, 900), "PNG") << QSize(133, 400);
    QTest::newRow("a small one is not enlarged") << "file" << pictureFile(QSize(120, 80), "PNG") << QSize(120, 80);
    // Turned first, 800 x 400 becomes 400 x 800, then halved to fit. Ignoring the tag would give
    // 400 x 200.
    QTest::newRow("an orientation tag is applied") << "file" << rotatedJpeg(QSize(800, 400)) << QSize(200, 400);
    // The file is written as avatar.png in each row, so the contents and not the name must decide
    // whether it is a picture.
    QTest::newRow("text named .png") << "file" << QByteArray("this is no picture\n") << QSize();
    QTest::newRow("an empty file") << "file" << QByteArray() << QSize();
    QTest::newRow("cancel") << "cancel" << QByteArray() << QSize();
    QTest::newRow("failing picker") << "failing picker" << QByteArray() << QSize();
    QTest::newRow("unreadable") << "unreadable" << QByteArray() << QSize();
}

void TestProfileControllers::pick()
{
    QFETCH(QString, choice);
    QFETCH(QByteArray, file);
    QFETCH(QSize, stored);

    // An earlier picture ("ABC"), so that a failed or cancelled pick can be seen to leave it
    // alone.
    _registry->store->values.insert(QStringLiteral("avatar_image"), QStringLiteral("QUJD"));
    signedIn();
    AvatarController &avatar = loaded(avatarControllerProvider);
    QTemporaryDir dir;
    QFile chosen(dir.filePath(QStringLiteral("avatar.png")));
    QVERIFY(chosen.open(QIODevice::WriteOnly) && chosen.write(file) == file.size());
    chosen.close();

    // Only two choices set a path, and the second names a file that does not exist. For a cancel
    // and a failing picker the path stays as the new picker has it.
    if (choice == QLatin1String("file"))
        _picker->chosenPath = chosen.fileName();
    else if (choice == QLatin1String("unreadable"))
        _picker->chosenPath = dir.filePath(QStringLiteral("missing.png"));
    _picker->fails = choice == QLatin1String("failing picker");

    const auto outcome = awaitTask(avatar.pick(ImageSource::gallery));
    QCOMPARE(_picker->calls.size(), 1);
    QCOMPARE(_picker->calls[0].source, ImageSource::gallery);
    // The size limit and the quality are passed to the picker, but the fake hands back the file as
    // it is, so the sizes checked below are the controller's own work.
    QCOMPARE(_picker->calls[0].maxWidth, 400.0);
    QCOMPARE(_picker->calls[0].maxHeight, 400.0);
    QCOMPARE(_picker->calls[0].imageQuality, 70);

    if (stored.isEmpty()) {
        // Cancelling is a normal end without an error, while the other rows without a result must
        // report one. In both cases the picture and the stored text stay the same.
        QCOMPARE(outcome.error != nullptr, choice != QLatin1String("cancel"));
        QCOMPARE(avatar.picture(), std::optional<QByteArray>("ABC"));
        QCOMPARE(_registry->store->values.value("avatar_image"), QStringLiteral("QUJD"));
        return;
    }
    QVERIFY_OK(outcome);
    const QByteArray bytes = avatar.picture().value_or(QByteArray());
    // Stored as Base64 of the same bytes: a JPEG.
    QCOMPARE(_registry->store->values.value("avatar_image"), QString::fromLatin1(bytes.toBase64()));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is recognised from the bytes alone.
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // QImageReader does not apply an orientation tag unless told to, so the stored pixels
    // themselves must already be turned.
    const QImage image = reader.read();
    QCOMPARE(image.size(), stored);
    QVERIFY(bytes.size() < 64 * 1024);
    // These two bytes open a JPEG, which among the rows only the rotated picture is. It has no
    // transparent half, so the checks further down do not fit it.
    if (file.startsWith("\xff\xd8")) {
        // The rotated JPEG is green all over.
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).green() > 200);
        return;
    }
    // The transparent half lands on white; the blue half stays blue (JPEG is lossy: near enough).
    const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
    // Both samples are taken in the middle of their half. In the picture 400 wide they are at x =
    // 100 and 300, well away from the edge at 200, where compression mixes the colours.
    const QColor right = image.pixelColor(3 * image.width() / 4, image.height() / 2);
    QVERIFY2(left.red() > 240 && left.green() > 240 && left.blue() > 240, qPrintable(left.name()));
    QVERIFY2(right.blue() > 200 && right.red() < 40, qPrintable(right.name()));
}

// Controllers and QImage work without a window system, so the test can run where there is no
// display.
QTEST_GUILESS_MAIN(TestProfileControllers)
#include "tst_profile_controllers.moc"
