// The profile repository and controllers against the development API server over loopback HTTP.
// Each test signs a newly registered account in, so tests never see each other's changes.

#include "core/network/api_exception.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/sessions_controller.h"
#include "features/profile/data/profile_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/request_records.h"
#include "support/totp.h"

#include <QUuid>
#include <QtTest>

namespace {

const QString password = QStringLiteral("Kezdo-Jelszo1");

QString newAddress()
{
    // Twelve hex digits of a fresh UUID keep addresses apart on a server that keeps its accounts
    // from test to test.
    return QStringLiteral("profil-%1@example.hu").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

} // namespace

// Every test works on _registry, which init() signs in to a new account, and compares both the
// typed results and the requests the server recorded. cleanup() gathers those records in
// _allRecords for the last test to go through.
class TestProfileIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void updateProfile();
    void changePassword();
    void changeEmail();
    void twoFactor();
    void sessionsAndRevocation();
    void revokeOddIdentifier();
    void controllersFromSignInToSignOut();
    // Has to stay last: Qt Test runs the slots in the order of declaration, and this one reads
    // what cleanup() collected after the earlier ones. Run by itself it fails, because the list is
    // still empty.
    void everyRequestCarriesTheSession();

private:
    // A registry signed in to a new account.
    std::unique_ptr<ApiTestRegistry> signedInRegistry(const QString &address);
    // Both accessors read from the current _registry, so the references are valid only until
    // cleanup() resets it.
    ProfileRepository &repository() { return _registry->container().read(profileRepositoryProvider); }
    AuthRepository &auth() { return _registry->container().read(authRepositoryProvider); }

    DevServerProcess _server;
    QString _address;
    std::unique_ptr<ApiTestRegistry> _registry;
    // Grows over the whole run, unlike the server's own list, which init() empties for each test.
    QList<Json> _allRecords;
};

void TestProfileIntegration::initTestCase()
{
    QVERIFY2(_server.start(), qPrintable(_server.error()));
}

// A failed sign-in is only logged and the registry is returned all the same, so callers must check
// the session themselves, as init() does through the stored access token.
std::unique_ptr<ApiTestRegistry> TestProfileIntegration::signedInRegistry(const QString &address)
{
    auto registry = std::make_unique<ApiTestRegistry>(_server.origin());
    auto &repo = registry->container().read(authRepositoryProvider);
    const auto user = awaitTask(repo.login(address, password));
    if (!user.ok())
        qWarning() << "sign-in failed:" << user.describe();
    return registry;
}

void TestProfileIntegration::init()
{
    _address = newAddress();
    // Registers without touching the registry under test, and is gone when init() returns.
    ApiTestRegistry anonymous(_server.origin());
    QVERIFY_OK(awaitTask(anonymous.container().read(authRepositoryProvider)
                             .registerAccount(_address, QStringLiteral("Profil Teszt"), password)));
    _registry = signedInRegistry(_address);
    QVERIFY(_registry->store->values.contains("access_token"));
    // Drops the registration and the sign-in, so recorded[0] is the first request a test makes
    // itself. It also keeps the registration, made without a session, out of _allRecords.
    _server.forgetRecords();
}

void TestProfileIntegration::cleanup()
{
    // Taken before the next init() makes the server forget them.
    _allRecords += _server.records();
    _registry.reset();
}

void TestProfileIntegration::cleanupTestCase()
{
    _server.stop();
}

void TestProfileIntegration::updateProfile()
{
    const auto user = awaitTask(repository().updateProfile(QStringLiteral("Átnevezett Anna")));
    QVERIFY_OK(user);
    QCOMPARE(user->fullName, QStringLiteral("Átnevezett Anna"));
    QCOMPARE(user->email, _address);

    // Read back with a second request, which shows that the name was stored and not merely echoed
    // in the answer.
    const auto fresh = awaitTask(auth().me());
    QVERIFY_OK(fresh);
    QCOMPARE(fresh->fullName, QStringLiteral("Átnevezett Anna"));

    // The empty name is sent and refused by the server with 422. The client doesn't hold it back,
    // as the third record below confirms.
    const auto empty = awaitTask(repository().updateProfile(QString()));
    const auto error = empty.errorAs<ApiException>();
    QVERIFY2(error, empty.describe().constData());
    QCOMPARE(error->statusCode, std::optional<int>(422));

    // The order is fixed by the calls above: 0 is the rename, 1 the me() request, 2 the refused
    // empty name.
    const QList<Json> recorded = _server.records();
    QCOMPARE(records::text(recorded[0], "method"), QStringLiteral("PATCH"));
    QCOMPARE(records::text(recorded[0], "path"), QStringLiteral("/users/me"));
    QVERIFY(records::sameJson(recorded[0]["body"], Json{{"full_name", "Átnevezett Anna"}}));
    QVERIFY(records::sameJson(recorded[2]["body"], Json{{"full_name", ""}}));
}

void TestProfileIntegration::changePassword()
{
    const auto wrong = awaitTask(repository().changePassword(QStringLiteral("nem ez"), QStringLiteral("Uj-Jelszo-22")));
    const auto error = wrong.errorAs<ApiException>();
    QVERIFY2(error, wrong.describe().constData());
    QCOMPARE(error->message, QStringLiteral("A jelenlegi jelszó hibás."));
    // A wrong current password must not count as a lost session: the stored token stays, unlike
    // after the 401 in sessionsAndRevocation().
    QVERIFY(_registry->store->values.contains("access_token"));

    const auto weak = awaitTask(repository().changePassword(password, QStringLiteral("rövid")));
    const auto rules = weak.errorAs<ApiException>();
    QVERIFY2(rules, weak.describe().constData());
    QCOMPARE(rules->statusCode, std::optional<int>(422));
    // The list is checked for presence and content first, since constFirst() needs at least one
    // entry. Each entry is a pair that starts with the field's name.
    QVERIFY(rules->errors && !rules->errors->isEmpty());
    QCOMPARE(rules->errors->constFirst().first, QStringLiteral("new_password"));

    QVERIFY_OK(awaitTask(repository().changePassword(password, QStringLiteral("Uj-Jelszo-22"))));
    // The change was the latest request, so it is the last record. Another call in between would
    // shift it.
    QVERIFY(records::sameJson(_server.records().constLast()["body"],
                              Json{{"current_password", json::toStd(password)}, {"new_password", "Uj-Jelszo-22"}}));

    // A second registry tries both passwords, so neither attempt replaces the session held by
    // _registry.
    ApiTestRegistry other(_server.origin());
    auto &otherAuth = other.container().read(authRepositoryProvider);
    QCOMPARE(awaitTask(otherAuth.login(_address, password)).errorAs<ApiException>()->message,
             QStringLiteral("Hibás email vagy jelszó."));
    QVERIFY_OK(awaitTask(otherAuth.login(_address, QStringLiteral("Uj-Jelszo-22"))));
}

void TestProfileIntegration::changeEmail()
{
    const QString target = newAddress();
    QVERIFY_OK(awaitTask(repository().changeEmail(target, password)));
    // Must come before the me() call below, which adds a record of its own.
    QVERIFY(records::sameJson(_server.records().constLast()["body"],
                              Json{{"new_email", json::toStd(target)}, {"current_password", json::toStd(password)}}));
    // The address changes only after confirmation.
    QCOMPARE(awaitTask(auth().me())->email, _address);

    const auto wrong = awaitTask(repository().changeEmail(target, QStringLiteral("rossz")));
    QCOMPARE(wrong.errorAs<ApiException>()->message, QStringLiteral("A jelenlegi jelszó hibás."));
}

void TestProfileIntegration::twoFactor()
{
    const auto setup = awaitTask(repository().setupTwoFactor());
    QVERIFY_OK(setup);
    QVERIFY(!setup->secret.isEmpty());
    QVERIFY(setup->otpauthUri.startsWith(QLatin1String("otpauth://totp/")));
    // The link for the authenticator app has to carry the same secret as the one given separately.
    QVERIFY(setup->otpauthUri.contains(setup->secret));

    const auto wrong = awaitTask(repository().enableTwoFactor(QStringLiteral("000000")));
    const auto error = wrong.errorAs<ApiException>();
    QVERIFY2(error, wrong.describe().constData());
    QCOMPARE(error->statusCode, std::optional<int>(400));
    // As with a wrong password, a wrong code leaves the session in place.
    QVERIFY(_registry->store->values.contains("access_token"));

    // Enabling needs a code computed from the secret of the setup step, and answers with the
    // recovery codes.
    const auto codes = awaitTask(repository().enableTwoFactor(totp::codeNow(setup->secret)));
    QVERIFY_OK(codes);
    QVERIFY(!codes->isEmpty());
    QVERIFY(awaitTask(auth().me())->twoFactorEnabled);

    // A recovery code switches it off as well as a one-time code would.
    QVERIFY_OK(awaitTask(repository().disableTwoFactor(codes->constFirst())));
    QVERIFY(!awaitTask(auth().me())->twoFactorEnabled);

    // The records run: 0 setup, 1 enable with the wrong code, 2 enable with the right one, 3 me(),
    // 4 disable, 5 me(). Adding a call above moves these indexes.
    const QList<Json> recorded = _server.records();
    QCOMPARE(records::text(recorded[0], "path"), QStringLiteral("/auth/2fa/setup"));
    // Setup sends no body at all, which is recorded as null rather than as an empty object.
    QVERIFY(recorded[0]["body"].is_null());
    QCOMPARE(records::text(recorded[1], "path"), QStringLiteral("/auth/2fa/enable"));
    QVERIFY(records::sameJson(recorded[1]["body"], Json{{"code", "000000"}}));
    QVERIFY(records::sameJson(recorded[4]["body"], Json{{"code", json::toStd(codes->constFirst())}}));
}

void TestProfileIntegration::sessionsAndRevocation()
{
    // With the session from init() these make three for one account. Both registries are kept
    // alive to be tried again after the revocation.
    auto second = signedInRegistry(_address);
    auto third = signedInRegistry(_address);

    const auto listed = awaitTask(repository().sessions());
    QVERIFY_OK(listed);
    QCOMPARE(listed->size(), 3);
    QString otherId;
    int current = 0;
    for (const ActiveSession &session : *listed) {
        QCOMPARE(session.platform, QStringLiteral("macos"));
        QCOMPARE(session.ipAddress, ApiTestRegistry::sampleIp());
        QVERIFY(session.lastSeen.has_value());
        // Exactly one session may be marked as current. otherId ends up as the last of the other
        // two, and either would do for the revocation below.
        if (session.isCurrent)
            ++current;
        else
            otherId = session.id;
    }
    QCOMPARE(current, 1);

    QVERIFY_OK(awaitTask(repository().revokeSession(otherId)));
    // One of three is revoked, so two remain. revokeOtherSessions() then leaves only the current
    // one.
    QCOMPARE(awaitTask(repository().sessions())->size(), 2);

    QVERIFY_OK(awaitTask(repository().revokeOtherSessions()));
    const auto remaining = awaitTask(repository().sessions());
    QCOMPARE(remaining->size(), 1);
    QVERIFY(remaining->constFirst().isCurrent);

    // The revoked sessions are refused; the refusal drops their stored session.
    for (ApiTestRegistry *revoked : {second.get(), third.get()}) {
        // Each revoked client still holds its token here and learns of the revocation only from
        // the 401 to this request.
        const auto user = awaitTask(revoked->container().read(authRepositoryProvider).me());
        QCOMPARE(user.errorAs<ApiException>()->statusCode, std::optional<int>(401));
        QVERIFY(!revoked->store->values.contains("access_token"));
    }
    QVERIFY(_registry->store->values.contains("access_token"));

    QStringList deleted;
    for (const Json &record : _server.records())
        if (records::text(record, "method") == QLatin1String("DELETE"))
            deleted << records::text(record, "path");
    // Only the single revocation uses DELETE. If revokeOtherSessions() deleted the sessions one by
    // one, its paths would show up in this list too.
    QCOMPARE(deleted, QStringList{QStringLiteral("/auth/sessions/") + otherId});
}

void TestProfileIntegration::revokeOddIdentifier()
{
    // The slash and the space make the identifier unfit for a path as it stands. Left unencoded,
    // "a/b c" would split into two segments and address a different route.
    const auto outcome = awaitTask(repository().revokeSession(QStringLiteral("a/b c")));
    const auto error = outcome.errorAs<ApiException>();
    QVERIFY2(error, outcome.describe().constData());
    QCOMPARE(error->statusCode, std::optional<int>(404));
    // The message tells this 404 apart from one for an unknown route: the request reached the
    // session handler.
    QCOMPARE(error->message, QStringLiteral("A munkamenet nem található."));

    // One segment, still encoded on the wire.
    const auto recorded = _server.records();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(records::text(recorded[0], "path"), QStringLiteral("/auth/sessions/a%2Fb%20c"));
    QVERIFY(_registry->store->values.contains("access_token"));
}

void TestProfileIntegration::controllersFromSignInToSignOut()
{
    // A registry of its own, so the controllers go through start-up and sign-in from an empty
    // store while the session from init() stays open.
    ApiTestRegistry app(_server.origin());
    AuthController &authController = app.container().read(authControllerProvider);
    QTRY_COMPARE(authController.state(), AuthState::unauthenticated());
    QVERIFY_OK(awaitTask(authController.login(_address, password)));
    QCOMPARE(authController.state().user()->fullName, QStringLiteral("Profil Teszt"));

    ProfileController &profile = app.container().read(profileControllerProvider);
    QTRY_VERIFY(!profile.state().isLoading());
    QVERIFY_OK(awaitTask(profile.changeName(QStringLiteral("Új Név"))));
    // Changing the name through the profile also updates the signed-in user in the auth
    // controller, with no further wait.
    QCOMPARE(authController.state().user()->fullName, QStringLiteral("Új Név"));
    // The stored copy is written separately and may come later, hence the retry.
    QTRY_VERIFY(app.store->values.value("auth_user").contains(QStringLiteral("Új Név")));

    SessionsController &sessions = app.container().read(sessionsControllerProvider);
    QTRY_VERIFY(!sessions.state().isLoading());
    QCOMPARE(sessions.state().valueOrNull()->size(), 2);  // this one and the fixture's
    QVERIFY_OK(awaitTask(sessions.revokeOthers()));
    // The list is already up to date when the task ends, so nothing is awaited here.
    QCOMPARE(sessions.state().valueOrNull()->size(), 1);

    QVERIFY_OK(awaitTask(authController.logout()));
    // Signing out removes both controllers from the container, so the profile and sessions
    // references above must not be used from here on.
    QVERIFY(!app.container().exists(profileControllerProvider));
    QVERIFY(!app.container().exists(sessionsControllerProvider));
    QVERIFY(!app.store->values.contains("access_token"));
}

void TestProfileIntegration::everyRequestCarriesTheSession()
{
    // Without this check an empty list would pass, as the loop would have nothing to look at.
    QVERIFY(!_allRecords.isEmpty());
    for (const Json &record : _allRecords) {
        const QString path = records::text(record, "path");
        const QString problems = records::deviceHeaderProblems(record, ApiTestRegistry::samplePayload());
        QVERIFY2(problems.isEmpty(), qPrintable(path + QStringLiteral(": ") + problems));
        // A sign-in has no session to send yet. Its device headers are checked before it is
        // skipped.
        if (path == QLatin1String("/auth/login"))
            continue;
        const auto authorization = records::header(record, QStringLiteral("Authorization"));
        QVERIFY2(authorization && authorization->startsWith(QLatin1String("Bearer ")), qPrintable(path));
        // The token has three parts joined by dots, so "Bearer a.b.c" splits into exactly 3
        // pieces.
        QCOMPARE(authorization->split(QLatin1Char('.')).size(), 3);
    }
}

// No widgets are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestProfileIntegration)
#include "tst_profile_integration.moc"
