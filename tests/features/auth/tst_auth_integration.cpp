// The auth repository and controller against the development API server over loopback HTTP.

#include "core/network/api_exception.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/jwt.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/request_records.h"
#include "support/scripted_http_server.h"

#include <QUuid>
#include <QtTest>

using namespace std::chrono;

namespace {

// The account the development server already has when it starts: tests sign in with it without
// registering it first, and compare the name with what the server returns.
const QString demoEmail = QStringLiteral("demo@merovane.test");
const QString demoPassword = QStringLiteral("Demo1234!");
const QString demoName = QStringLiteral("Demo Felhasználó");

// Keeps the first 12 of the 32 hexadecimal digits of a random UUID, so an address registered in
// one test or run does not answer "taken" in the next.
QString newAddress()
{
    return QStringLiteral("uj-%1@example.hu").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Builds the three dot-separated parts of a token by hand. The third part is a fixed text and not
// a computed signature, so the result suits checks made on this side, such as the expiry check,
// and not a request the server should accept.
QString tokenExpiringAt(qint64 exp)
{
    // JWT parts use the URL-safe Base64 alphabet without trailing fill characters.
    const auto part = [](const QByteArray &text) {
        return QString::fromLatin1(text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256"})") + QLatin1Char('.') + part(R"({"sub":"1","exp":)" + QByteArray::number(exp) + '}')
           + QStringLiteral(".c2ln");
}

// Rebuilds the device_data object a request body should carry. Each of the five keys must hold a
// value in the payload, because the looked-up value is dereferenced without a check.
Json deviceData(const DevicePayload &device)
{
    Json data = Json::object();
    for (const char *key : {"platform", "model", "os_version", "app_version", "device_id"})
        data[key] = json::toStd(*device.value(QLatin1String(key)));
    return data;
}

} // namespace

// One server process serves the whole class, while the registry with its store is rebuilt around
// each test function and data row. Request records go the other way: they are collected across
// tests in _allRecords for the last test to inspect.
class TestAuthIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signInStoresTokenAndUser();
    void wrongPasswordStoresNothing();
    void currentUser_data();
    void currentUser();
    void expiredByServerLifetime();
    void offlineStartWithCachedUser();
    void registration();
    void passwordResetRequest();
    // Must stay the last slot. Qt Test runs slots in declaration order, and this one reads the
    // records the earlier tests left behind; run on its own it finds the list empty and fails.
    void everyRequestCarriesTheDeviceHeaders();

private:
    // Looked up anew on each call, since the container belongs to the current registry. Do not
    // hold the reference past cleanup().
    AuthRepository &repository() { return _registry->container().read(authRepositoryProvider); }

    DevServerProcess _server;
    std::unique_ptr<ApiTestRegistry> _registry;
    // Grows in cleanup() and is not cleared between tests.
    QList<Json> _allRecords;
};

void TestAuthIntegration::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them has to check that the
    // server is up.
    QVERIFY2(_server.start(), qPrintable(_server.error()));
}

void TestAuthIntegration::init()
{
    // Record counts in the tests start from zero because of this; the process itself keeps
    // running.
    _server.forgetRecords();
    _registry = std::make_unique<ApiTestRegistry>(_server.origin());
    // A preference that is not part of the session. currentUser() checks that it outlives a
    // cleared session.
    _registry->store->values.insert(QStringLiteral("locale_code"), QStringLiteral("hu"));
    _registry->store->values.insert(QStringLiteral("device_id"), QStringLiteral("0123456789abcdef0123456789abcdef"));
}

void TestAuthIntegration::cleanup()
{
    // Has to happen before the next init() makes the server forget. Qt Test calls cleanup() after
    // a failed test too, so its requests are collected as well.
    _allRecords += _server.records();
    _registry.reset();
}

void TestAuthIntegration::cleanupTestCase()
{
    _server.stop();
}

// Follows one sign-in through its three effects: the returned user, the stored session and the two
// requests. The first request trades the credentials for a token, the second uses that token to
// fetch the user.
void TestAuthIntegration::signInStoresTokenAndUser()
{
    const auto user = awaitTask(repository().login(demoEmail, demoPassword));
    QVERIFY_OK(user);
    QCOMPARE(user->email, demoEmail);
    QCOMPARE(user->fullName, demoName);
    // A user made up from the entered address alone has no creation date, so a date shows that the
    // follow-up request supplied this user.
    QVERIFY(user->createdAt.has_value());

    const QString token = _registry->store->values.value(QStringLiteral("access_token"));
    QCOMPARE(token.split(QLatin1Char('.')).size(), 3);
    QVERIFY(!jwt::isExpired(token, std::chrono::system_clock::now()));
    // Parsing the stored text back and comparing whole users shows that caching loses no field.
    QCOMPARE(User::fromJson(*json::parse(_registry->store->values.value("auth_user").toUtf8())), *user);

    const QList<Json> recorded = _server.records();
    QCOMPARE(recorded.size(), 2);
    const Json &login = recorded[0];
    QCOMPARE(records::text(login, "method"), QStringLiteral("POST"));
    QCOMPARE(records::text(login, "path"), QStringLiteral("/auth/login"));
    // Signing in must work without a session, so no token is attached.
    QVERIFY(!records::header(login, QStringLiteral("Authorization")));
    QCOMPARE(records::header(login, QStringLiteral("Content-Type")), std::optional<QString>("application/json"));
    Json expectedBody = Json::object();
    expectedBody["email"] = json::toStd(demoEmail);
    expectedBody["password"] = json::toStd(demoPassword);
    expectedBody["device_data"] = deviceData(_registry->device);
    expectedBody["ip_address"] = json::toStd(ApiTestRegistry::sampleIp());
    QVERIFY2(records::sameJson(login["body"], expectedBody), login["body"].dump().c_str());

    // The header has to hold the token issued a moment ago, which means the token was in use
    // before login() finished.
    const Json &autologin = recorded[1];
    QCOMPARE(records::text(autologin, "method"), QStringLiteral("GET"));
    QCOMPARE(records::text(autologin, "path"), QStringLiteral("/auth/autologin"));
    QCOMPARE(records::header(autologin, QStringLiteral("Authorization")), std::optional<QString>(QStringLiteral("Bearer ") + token));
    QVERIFY(autologin["body"].is_null());
}

void TestAuthIntegration::wrongPasswordStoresNothing()
{
    // With an earlier token in place, both overwriting and clearing the store would show up in the
    // comparison below.
    _registry->store->values.insert(QStringLiteral("access_token"), QStringLiteral("an.earlier.token"));
    const auto before = _registry->store->values;

    const auto user = awaitTask(repository().login(demoEmail, QStringLiteral("rossz jelszó")));
    const auto error = user.errorAs<ApiException>();
    QVERIFY2(error, user.describe().constData());
    QCOMPARE(error->message, QStringLiteral("Hibás email vagy jelszó."));
    QCOMPARE(error->statusCode, std::optional<int>(401));
    // Marked skipAuth: the refusal does not clear the store either.
    QCOMPARE(_registry->store->values, before);
    // A refused sign-in stops there: no user fetch follows.
    QCOMPARE(_server.records().size(), 1);
}

// The columns are independent on purpose: a user can be returned although the session is gone, as
// the malformed row shows.
void TestAuthIntegration::currentUser_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("sessionKept");

    QTest::newRow("fresh token") << "fresh" << true << true << true;
    // Decided on this machine from the exp claim: no request goes out, the session is cleared and
    // no user is returned.
    QTest::newRow("expired token") << "expired" << false << false << false;
    // No expiry can be read from such a token, so it does not count as expired and is sent. The
    // server's refusal clears the session, yet the user cached by the sign-in is still returned.
    QTest::newRow("malformed token") << "malformed" << true << true << false;
}

void TestAuthIntegration::currentUser()
{
    QFETCH(QString, kind);
    QFETCH(bool, signedIn);
    QFETCH(bool, asked);
    QFETCH(bool, sessionKept);

    // A real sign-in fills the store with a genuine cached user; the rows then replace just the
    // token.
    QVERIFY_OK(awaitTask(repository().login(demoEmail, demoPassword)));
    if (kind == QLatin1String("expired"))
        _registry->store->values.insert(QStringLiteral("access_token"), tokenExpiringAt(QDateTime::currentSecsSinceEpoch() - 1));
    else if (kind == QLatin1String("malformed"))
        _registry->store->values.insert(QStringLiteral("access_token"), QStringLiteral("not-a-token"));
    const QString token = _registry->store->values.value(QStringLiteral("access_token"));
    // Drops the two sign-in requests, so the count below covers currentUser() alone.
    _server.forgetRecords();

    const auto user = awaitTask(repository().currentUser());
    QVERIFY_OK(user);
    QCOMPARE(user->has_value(), signedIn);
    if (signedIn)
        QCOMPARE((*user)->email, demoEmail);  // malformed: the server refuses, the cached user is kept

    const QList<Json> recorded = _server.records();
    QCOMPARE(recorded.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(records::header(recorded[0], QStringLiteral("Authorization")), std::optional<QString>(QStringLiteral("Bearer ") + token));
    // Token and cached user stay or go together.
    QCOMPARE(_registry->store->values.contains("access_token"), sessionKept);
    QCOMPARE(_registry->store->values.contains("auth_user"), sessionKept);
    QCOMPARE(_registry->store->values.value("locale_code"), QStringLiteral("hu"));
}

void TestAuthIntegration::expiredByServerLifetime()
{
    // A server whose clock runs a minute behind issues a token for two seconds of its time: it still
    // takes the token for the sign-in's own follow-up request, while by this machine's clock the
    // token expired before it was issued.
    DevServerProcess shortLived({QStringLiteral("--token-ttl"), QStringLiteral("2"), QStringLiteral("--clock-offset"),
                                 QStringLiteral("-60")});
    // With the options above, at local time T the server reads T-60 and sets the expiry to T-58.
    // The server still sees two seconds left, while this machine sees a token 58 seconds past its
    // end.
    QVERIFY2(shortLived.start(), qPrintable(shortLived.error()));
    ApiTestRegistry registry(shortLived.origin());
    auto &repo = registry.container().read(authRepositoryProvider);
    const auto signedIn = awaitTask(repo.login(demoEmail, demoPassword));
    QVERIFY_OK(signedIn);
    QCOMPARE(signedIn->fullName, demoName);  // the follow-up request was served, not refused
    QVERIFY(registry.store->values.contains("access_token"));
    // Needed for the later check that currentUser() sent nothing.
    shortLived.forgetRecords();

    const auto user = awaitTask(repo.currentUser());
    QVERIFY_OK(user);
    QVERIFY(!user->has_value());
    QVERIFY(shortLived.records().isEmpty());
    // The whole store can be empty here, because this registry did not get the preferences init()
    // puts into the shared one.
    QVERIFY(registry.store->values.isEmpty());
}

void TestAuthIntegration::offlineStartWithCachedUser()
{
    QVERIFY_OK(awaitTask(repository().login(demoEmail, demoPassword)));
    const auto session = _registry->store->values;

    // The same stored session, with the server out of reach.
    auto offlineStore = std::make_shared<MemoryStore>();
    offlineStore->values = session;
    // Nothing listens on this port, so the connection fails, which is a different case from a
    // server that answers with a refusal.
    ApiTestRegistry offline(QStringLiteral("http://127.0.0.1:%1").arg(ScriptedHttpServer::closedPort()),
                            ApiTestRegistry::samplePayload(), seconds(5), offlineStore);
    AuthController &auth = offline.container().read(authControllerProvider);
    // The controller settles its state asynchronously; the macro runs the event loop until the
    // status leaves unknown or the wait times out.
    QTRY_VERIFY(auth.state().status() != AuthStatus::unknown);
    QCOMPARE(auth.state().status(), AuthStatus::authenticated);
    QCOMPARE(auth.state().user()->fullName, demoName);
    // An unreachable server says nothing about the token, so nothing is cleared.
    QCOMPARE(offlineStore->values, session);

    // Without a cached user there is nobody to start with, and the token waits for the next start.
    offlineStore->values.remove(QStringLiteral("auth_user"));
    const auto user = awaitTask(offline.container().read(authRepositoryProvider).currentUser());
    QVERIFY_OK(user);
    QVERIFY(!user->has_value());
    QCOMPARE(offlineStore->values.value("access_token"), session.value("access_token"));
}

void TestAuthIntegration::registration()
{
    const QString address = newAddress();
    const auto user = awaitTask(repository().registerAccount(address, QStringLiteral("Új Felhasználó"), QStringLiteral("Jelszo123!")));
    QVERIFY_OK(user);
    // The entered address serves as the id.
    QCOMPARE(user->id, address);
    QCOMPARE(user->email, address);
    QCOMPARE(user->fullName, QStringLiteral("Új Felhasználó"));
    // Registration alone leaves the person signed out.
    QVERIFY(!_registry->store->values.contains("access_token"));

    const QList<Json> recorded = _server.records();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(records::text(recorded[0], "path"), QStringLiteral("/auth/register"));
    Json expectedBody = Json::object();
    expectedBody["email"] = json::toStd(address);
    expectedBody["full_name"] = "Új Felhasználó";
    expectedBody["password"] = "Jelszo123!";
    expectedBody["device_data"] = deviceData(_registry->device);
    expectedBody["ip_address"] = json::toStd(ApiTestRegistry::sampleIp());
    QVERIFY2(records::sameJson(recorded[0]["body"], expectedBody), recorded[0]["body"].dump().c_str());

    // The new account signs in separately; the address is now taken.
    QVERIFY_OK(awaitTask(repository().login(address, QStringLiteral("Jelszo123!"))));
    // Same address with a different name: the address alone causes the conflict.
    const auto again = awaitTask(repository().registerAccount(address, QStringLiteral("Más"), QStringLiteral("Jelszo123!")));
    const auto error = again.errorAs<ApiException>();
    QVERIFY2(error, again.describe().constData());
    QCOMPARE(error->statusCode, std::optional<int>(409));
    QVERIFY(!error->message.isEmpty());
    // The token comes from the sign-in in between and survives the refused registration.
    QVERIFY(_registry->store->values.contains("access_token"));

    // The address is new, so the refusal can only concern the other values, here the one-character
    // password.
    const auto invalid = awaitTask(repository().registerAccount(newAddress(), QStringLiteral("Rövid"), QStringLiteral("1")));
    QCOMPARE(invalid.errorAs<ApiException>()->statusCode, std::optional<int>(422));
}

void TestAuthIntegration::passwordResetRequest()
{
    // With a token in the store, a missing Authorization header below means it was left out, not
    // that there was none to send.
    _registry->store->values.insert(QStringLiteral("access_token"), QStringLiteral("whatever.stored.token"));
    QVERIFY_OK(awaitTask(repository().forgotPassword(demoEmail)));
    // No test registers this address, and the call succeeds just as it does for the demo account.
    QVERIFY_OK(awaitTask(repository().forgotPassword(QStringLiteral("senki@example.hu"))));

    const auto invalid = awaitTask(repository().forgotPassword(QStringLiteral("nem-email")));
    const auto error = invalid.errorAs<ApiException>();
    QVERIFY2(error, invalid.describe().constData());
    QCOMPARE(error->statusCode, std::optional<int>(422));
    QVERIFY(!error->message.isEmpty());

    const QList<Json> recorded = _server.records();
    QCOMPARE(recorded.size(), 3);
    for (const Json &record : recorded) {
        QCOMPARE(records::text(record, "path"), QStringLiteral("/auth/forgot-password"));
        QVERIFY(!records::header(record, QStringLiteral("Authorization")));
        // One field, the address: unlike sign-in and registration, this request carries no device
        // data or IP address.
        QCOMPARE(record["body"].size(), std::size_t(1));
    }
    QVERIFY(records::sameJson(recorded[0]["body"], Json{{"email", json::toStd(demoEmail)}}));
}

void TestAuthIntegration::everyRequestCarriesTheDeviceHeaders()
{
    // Without this the loop below would pass on an empty list.
    QVERIFY(!_allRecords.isEmpty());
    const QStringList withoutSession = {"/auth/login", "/auth/register", "/auth/forgot-password"};
    for (const Json &record : _allRecords) {
        const QString path = records::text(record, "path");
        const QString problems = records::deviceHeaderProblems(record, ApiTestRegistry::samplePayload());
        QVERIFY2(problems.isEmpty(), qPrintable(path + QStringLiteral(": ") + problems));
        // The rule goes both ways: these three paths must lack the header, and any other path must
        // have it.
        if (withoutSession.contains(path))
            QVERIFY2(!records::header(record, QStringLiteral("Authorization")), qPrintable(path));
        else
            QVERIFY2(records::header(record, QStringLiteral("Authorization")), qPrintable(path));
        // Markers such as skipAuth steer the client internally and must not reach the wire as
        // headers. Header names ignore case, hence the comparison.
        for (const QString &name : records::headerNames(record))
            QVERIFY2(!name.contains(QLatin1String("skip"), Qt::CaseInsensitive), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestAuthIntegration)
#include "tst_auth_integration.moc"
