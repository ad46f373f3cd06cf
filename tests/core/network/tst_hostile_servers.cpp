// Every endpoint the client calls, against a loopback server that answers like a broken or
// malicious one. Each call ends within the time-outs (short ones here) in its fall-back or its
// failure text, and the secure store changes only as a successful call changes it.

#include "core/network/network_info_service.h"
#include "core/network/api_exception.h"
#include "core/network/http_client.h"
#include "core/network/image_loader.h"
#include "features/auth/data/auth_repository.h"
#include "features/profile/data/profile_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/hostile_http_server.h"

#include <QtTest>


using namespace std::chrono_literals;
using Answer = HostileHttpServer::Answer;
using Mode = HostileHttpServer::Mode;

namespace {

// Short enough that the whole table runs in about a minute, long enough for a loaded machine to
// connect over loopback; the drip is five times faster than the receive time-out, so only the
// limit on the whole answer can end it. The sanitizers make every step of both ends (the server
// runs in this thread) two to three times slower.
#ifdef MEROVANE_SANITIZE
constexpr int kSlowdown = 2;
#else
constexpr int kSlowdown = 1;
#endif
constexpr auto kTimeout = kSlowdown * 1000ms;
constexpr auto kDrip = kSlowdown * 200ms;

const QByteArray kUser = R"({"id":"u1","email":"a@b.hu","full_name":"Anna","two_factor_enabled":false,)"
                         R"("created_at":"2024-05-01T10:00:00Z"})";

QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// An error body whose one object holds 300,000 members, within the size cap.
const QByteArray &wideErrorBody()
{
    static const QByteArray body = [] {
        QByteArray text = R"({"detail":"wide")";
        for (int i = 0; i < 300'000; ++i)
            text += ",\"m" + QByteArray::number(i) + "\":0";
        return text + '}';
    }();
    return body;
}

QMap<QString, Answer> hostileAnswers()
{
    QMap<QString, Answer> a;
    a.insert("html", Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: text/html",
                                 "<!DOCTYPE html><html><body><h1>Welcome to nginx!</h1></body></html>"));
    a.insert("wrong shape", Answer::json(
        R"({"access_token":12345,"id":["x"],"email":{"a":1},"full_name":7,"two_factor_enabled":"yes",)"
        R"("created_at":[],"secret":1,"otpauth_url":[],"qr_code":{},"recovery_codes":"ABCD-EFGH",)"
        R"("sessions":"all","items":3,"ip":203,"detail":{"msg":[]}})"));
    a.insert("a list", Answer::json(R"([1,"two",null,{"id":"s1"}])"));
    a.insert("nested 100000 deep", Answer::json(nested(100000)));
    a.insert("error nested 100000 deep", Answer::json(R"({"detail":)" + nested(100000) + "}", 422));
    a.insert("error of 300,000 members", Answer::json(wideErrorBody(), 422));
    a.insert("invalid UTF-8", Answer::json("{\"access_token\":\"tok\xff\xfe\",\"id\":\"\xc3\x28\",\"email\":\"a@b.hu\"}"));
    a.insert("NUL bytes", Answer::json(
        R"({"access_token":"to\u0000ken","id":"1\u0000","email":"a\u0000@b.hu","full_name":"N\u0000ul",)"
        R"("secret":"JBSW\u0000Y3DP","otpauth_uri":"otpauth://totp/x\u0000","recovery_codes":["A\u0000B"],)"
        R"("sessions":[{"id":"s\u00001","device":"d\u0000"}],"ip":"1.2.3.4\u0000"})"));
    a.insert("text with NUL and invalid UTF-8",
             Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain", QByteArray("1.2.3.4\0\xff\xfe\n", 11)));
    a.insert("numbers beyond double", Answer::json(R"({"access_token":1e999,"id":-1e999,"ip":1e400})"));
    a.insert("numbers at the edges", Answer::json(
        R"({"access_token":99999999999999999999999999,"id":18446744073709551615,"email":-9223372036854775808,)"
        R"("full_name":1.7976931348623157e308,"created_at":9223372036854775807,"two_factor_enabled":0,)"
        R"("recovery_codes":[1e308,-0,18446744073709551616],)"
        R"("sessions":[{"id":1e308,"created_at":99999999999999999999,"last_active":-1e308,"is_current":2}],)"
        R"("ip":4.9e-324})"));
    Answer huge = Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json", {});
    huge.mode = Mode::endless;
    huge.endlessBytes = 200LL * 1024 * 1024;
    a.insert("200 MB body", huge);
    huge.declareLength = true;
    a.insert("200 MB body, announced", huge);
    Answer drip = Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json", kUser);
    drip.mode = Mode::drip;
    drip.dripInterval = kDrip;
    a.insert("body dripping", drip);
    Answer drop = Answer::json(kUser);
    drop.mode = Mode::dropMidBody;
    a.insert("dropped mid-body", drop);
    Answer reset;
    reset.mode = Mode::resetBeforeStatus;
    a.insert("reset before the status line", reset);
    a.insert("status 999", Answer::raw("HTTP/1.1 999 Whatever\r\nContent-Type: text/html", "<html>999</html>"));
    return a;
}

// What a call came to, as one comparable line.
template<typename T, typename F = std::nullptr_t>
QString summarize(const TaskOutcome<T> &outcome, F value = nullptr)
{
    if (!outcome.finished)
        return QStringLiteral("hung");
    if (const auto api = outcome.template errorAs<ApiException>())
        return QStringLiteral("api %1 %2").arg(api->statusCode ? QString::number(*api->statusCode) : QStringLiteral("-"),
                                                api->message);
    if (outcome.template errorAs<TypeError>())
        return QStringLiteral("type error");
    if (outcome.error)
        return QString::fromUtf8(outcome.describe());
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("ok");
    else
        return QStringLiteral("ok ") + value(*outcome.value);
}

const QString kTimeoutText = QStringLiteral("api - Időtúllépés. Ellenőrizd a kapcsolatot.");
const QString kUnreachable = QStringLiteral("api - Nem sikerült elérni a szervert.");
const QString kUnknown200 = QStringLiteral("api 200 Ismeretlen hiba történt.");
const QString kUnknownNoStatus = QStringLiteral("api - Ismeretlen hiba történt.");

const QString kNul(QChar(0));

// What each endpoint comes to with each answer. A trailing "*" matches any rest.
QString expectedOutcome(const QString &endpoint, const QString &answer)
{
    const bool api = !endpoint.startsWith(QLatin1String("GET /ip/")) && endpoint != QLatin1String("GET /avatar.png");
    // Failures of the transport and bodies that are no JSON at all: the same for every API call.
    QString transport;
    if (answer.startsWith(QLatin1String("200 MB body")))
        transport = kUnknownNoStatus;  // over the size limit
    else if (answer == QLatin1String("body dripping"))
        transport = kTimeoutText;
    else if (answer == QLatin1String("dropped mid-body") || answer == QLatin1String("reset before the status line"))
        transport = kUnreachable;
    else if (answer == QLatin1String("status 999"))
        transport = QStringLiteral("api 999 Ismeretlen hiba történt.");
    else if (answer == QLatin1String("error of 300,000 members"))
        transport = QStringLiteral("api 422 wide");
    else if (answer == QLatin1String("error nested 100000 deep"))
        transport = QStringLiteral("api 422 Ismeretlen hiba történt.");
    else if (answer == QLatin1String("invalid UTF-8") || answer == QLatin1String("nested 100000 deep")
             || answer == QLatin1String("numbers beyond double"))
        transport = kUnknown200;  // declared JSON that is not

    if (endpoint == QLatin1String("GET /auth/autologin")) {
        // The stored-session check starts with the cached user whenever the fresh one cannot be had.
        if (answer == QLatin1String("NUL bytes"))
            return QStringLiteral("ok 1") + kNul + QStringLiteral(" a") + kNul + QStringLiteral("@b.hu");
        return QStringLiteral("ok u1 a@b.hu");
    }
    if (endpoint == QLatin1String("GET /ip/json"))
        return answer == QLatin1String("NUL bytes") ? QStringLiteral("ip 1.2.3.4") + kNul
                                                    : QStringLiteral("ip 198.51.100.2");
    if (endpoint == QLatin1String("GET /ip/text"))
        return transport.isEmpty() ? QStringLiteral("ip *") : QStringLiteral("ip 0.0.0.0");
    if (!api)  // the avatar: the bytes of any successful answer; whether they are a picture is for later
        return transport.isEmpty() || transport == kUnknown200 ? QStringLiteral("bytes *") : QStringLiteral("nothing");
    if (!transport.isEmpty())
        return transport;

    // Well-formed bodies of the wrong kind: each call's own fall-back, or a malformed-answer error.
    const QString typeError = QStringLiteral("type error");
    const bool notAnObject = answer == QLatin1String("html") || answer == QLatin1String("a list")
        || answer == QLatin1String("text with NUL and invalid UTF-8");
    const bool nul = answer == QLatin1String("NUL bytes");
    if (endpoint == QLatin1String("POST /auth/login"))  // with a NUL the token is kept but never sent
        return nul ? QStringLiteral("ok a@b.hu a@b.hu") : typeError;
    if (endpoint == QLatin1String("POST /auth/register")) {
        if (nul)
            return QStringLiteral("ok a@b.hu a") + kNul + QStringLiteral("@b.hu");
        return notAnObject ? QStringLiteral("ok a@b.hu a@b.hu") : typeError;
    }
    if (endpoint == QLatin1String("PATCH /users/me"))
        return nul ? QStringLiteral("ok 1") + kNul + QStringLiteral(" a") + kNul + QStringLiteral("@b.hu") : typeError;
    if (endpoint == QLatin1String("POST /auth/2fa/setup")) {
        if (nul)
            return QStringLiteral("ok JBSW") + kNul + QStringLiteral("Y3DP");
        if (answer == QLatin1String("wrong shape"))
            return QStringLiteral("ok 1");
        return notAnObject ? typeError : QStringLiteral("ok ");
    }
    if (endpoint == QLatin1String("POST /auth/2fa/enable")) {
        if (nul)
            return QStringLiteral("ok A") + kNul + QStringLiteral("B");
        if (answer == QLatin1String("wrong shape"))
            return typeError;
        return notAnObject ? QStringLiteral("ok ") : QStringLiteral("ok 1e+308,0,1.8446744073709552e+19");
    }
    if (endpoint == QLatin1String("GET /auth/sessions")) {
        if (nul || answer == QLatin1String("a list"))
            return QStringLiteral("ok 1 sessions");
        return notAnObject ? QStringLiteral("ok 0 sessions") : typeError;
    }
    return QStringLiteral("ok");  // the calls that read no answer
}

} // namespace

class TestHostileServers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyEndpointSurvives_data();
    void everyEndpointSurvives();

private:
    QString run(const QString &endpoint, HostileHttpServer &server, ApiTestRegistry &registry);
};

namespace {

// The endpoints in the order of the tests' rows: the 13 API routes, the two IP echoes, the avatar.
const QStringList kEndpoints = {
    "POST /auth/login", "GET /auth/autologin", "POST /auth/register", "POST /auth/forgot-password",
    "PATCH /users/me", "POST /auth/change-password", "POST /auth/change-email", "POST /auth/2fa/setup",
    "POST /auth/2fa/enable", "POST /auth/2fa/disable", "GET /auth/sessions", "DELETE /auth/sessions/s1",
    "POST /auth/sessions/revoke-others", "GET /ip/json", "GET /ip/text", "GET /avatar.png"};

} // namespace

void TestHostileServers::everyEndpointSurvives_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    const auto answers = hostileAnswers();
    for (const QString &endpoint : kEndpoints)
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            QTest::addRow("%s: %s", qPrintable(endpoint), qPrintable(it.key()))
                << endpoint << it.key() << expectedOutcome(endpoint, it.key());
}

QString TestHostileServers::run(const QString &endpoint, HostileHttpServer &server, ApiTestRegistry &registry)
{
    auto &auth = registry.container().read(authRepositoryProvider);
    auto &profile = registry.container().read(profileRepositoryProvider);
    const auto userText = [](const User &u) { return u.id + QLatin1Char(' ') + u.email; };
    if (endpoint == QLatin1String("POST /auth/login"))
        return summarize(awaitTask(auth.login("a@b.hu", "Secret123!")), userText);
    if (endpoint == QLatin1String("GET /auth/autologin"))
        return summarize(awaitTask(auth.currentUser()), [&](const std::optional<User> &u) {
            return u ? userText(*u) : QStringLiteral("nobody");
        });
    if (endpoint == QLatin1String("POST /auth/register"))
        return summarize(awaitTask(auth.registerAccount("a@b.hu", "Anna", "Secret123!")), userText);
    if (endpoint == QLatin1String("POST /auth/forgot-password"))
        return summarize(awaitTask(auth.forgotPassword("a@b.hu")), {});
    if (endpoint == QLatin1String("PATCH /users/me"))
        return summarize(awaitTask(profile.updateProfile("Anna")), userText);
    if (endpoint == QLatin1String("POST /auth/change-password"))
        return summarize(awaitTask(profile.changePassword("Secret123!", "Secret456!")), {});
    if (endpoint == QLatin1String("POST /auth/change-email"))
        return summarize(awaitTask(profile.changeEmail("b@c.hu", "Secret123!")), {});
    if (endpoint == QLatin1String("POST /auth/2fa/setup"))
        return summarize(awaitTask(profile.setupTwoFactor()),
                                         [](const TwoFactorSetup &s) { return s.secret; });
    if (endpoint == QLatin1String("POST /auth/2fa/enable"))
        return summarize(awaitTask(profile.enableTwoFactor("123456")),
                                      [](const QStringList &codes) { return codes.join(QLatin1Char(',')); });
    if (endpoint == QLatin1String("POST /auth/2fa/disable"))
        return summarize(awaitTask(profile.disableTwoFactor("123456")), {});
    if (endpoint == QLatin1String("GET /auth/sessions"))
        return summarize(awaitTask(profile.sessions()), [](const QList<ActiveSession> &list) {
            return QString::number(list.size()) + QStringLiteral(" sessions");
        });
    if (endpoint == QLatin1String("DELETE /auth/sessions/s1"))
        return summarize(awaitTask(profile.revokeSession("s1")), {});
    if (endpoint == QLatin1String("POST /auth/sessions/revoke-others"))
        return summarize(awaitTask(profile.revokeOtherSessions()), {});
    if (endpoint.startsWith(QLatin1String("GET /ip/"))) {
        auto service = std::make_shared<NetworkInfoService>(server.origin() + "/ip/json", server.origin() + "/ip/text",
                                                            kTimeout);
        return QStringLiteral("ip ") + awaitTask(service->fetchPublicIp()).value.value_or(QStringLiteral("hung"));
    }
    ImageLoader loader(kTimeout, kTimeout);
    const auto bytes = awaitTask(loader.load(server.origin() + "/avatar.png"));
    if (!bytes.finished)
        return QStringLiteral("hung");
    return *bytes.value ? QStringLiteral("bytes %1").arg((*bytes.value)->size()) : QStringLiteral("nothing");
}

void TestHostileServers::everyEndpointSurvives()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    HostileHttpServer server;
    QVERIFY(server.listen());
    // The other routes answer as the API does; the one under test as the hostile server does.
    server.setDefaultAnswer(Answer::json("{}"));
    server.setAnswer("/auth/autologin", Answer::json(kUser));
    server.setAnswer("/ip/json", Answer::json(R"({"detail":"down"})", 503));
    server.setAnswer("/ip/text", Answer::raw("HTTP/1.1 200 OK\r\nContent-Type: text/plain", "198.51.100.2\n"));
    const QString path = endpoint.section(QLatin1Char(' '), 1);
    server.setAnswer(path, hostileAnswers().value(answer));

    ApiTestRegistry registry(server.origin(), ApiTestRegistry::samplePayload(), kTimeout);
    registry.store->values = {{"access_token", "tok-1"}, {"auth_user", QString::fromUtf8(kUser)},
                              {"avatar_image", "AAAA"}, {"locale_code", "hu"}, {"theme_mode", "dark"},
                              {"device_id", "0123456789abcdef0123456789abcdef"}};
    const auto before = registry.store->values;

    QElapsedTimer clock;
    clock.start();
    const QString outcome = run(endpoint, server, registry);
    QVERIFY(server.paths.contains(path));
    // No call outlives its limits: connect, plus the whole answer (twice for the IP echoes).
    QVERIFY2(clock.elapsed() < 2 * (kTimeout * (1 + TransferLimits::kAnswerTimeouts)).count() + 2000,
             qPrintable(QString::number(clock.elapsed())));
    // Qt's network thread reads no further ahead of the size check than its buffers.
    if (answer.startsWith(QLatin1String("200 MB body")))
        QVERIFY2(server.endlessWritten < 100LL * 1024 * 1024, qPrintable(QString::number(server.endlessWritten)));
    if (expected.endsWith(QLatin1Char('*')))
        QVERIFY2(outcome.startsWith(expected.chopped(1)) && outcome != QLatin1String("ip 0.0.0.0"), qPrintable(outcome));
    else
        QCOMPARE(outcome, expected);

    // The store changes only where a call succeeded and the Part writes: a sign-in keeps the token
    // and the user, the stored-session check the fresh user.
    auto after = registry.store->values;
    if (endpoint == QLatin1String("POST /auth/login") && outcome.startsWith(QLatin1String("ok"))) {
        QCOMPARE(after.take(QStringLiteral("access_token")), QStringLiteral("to") + kNul + QStringLiteral("ken"));
        // The user-record request could not carry it: the address stands in for the user.
        QVERIFY(after.take(QStringLiteral("auth_user")).contains(QLatin1String("\"id\":\"a@b.hu\"")));
        auto expectedStore = before;
        expectedStore.remove(QStringLiteral("access_token"));
        expectedStore.remove(QStringLiteral("auth_user"));
        QCOMPARE(after, expectedStore);
    } else if (endpoint == QLatin1String("GET /auth/autologin") && answer == QLatin1String("NUL bytes")) {
        QVERIFY(after.take(QStringLiteral("auth_user")).contains(QLatin1String("1\\u0000")));
        auto expectedStore = before;
        expectedStore.remove(QStringLiteral("auth_user"));
        QCOMPARE(after, expectedStore);
    } else {
        QCOMPARE(after, before);
    }
}

QTEST_GUILESS_MAIN(TestHostileServers)
#include "tst_hostile_servers.moc"
