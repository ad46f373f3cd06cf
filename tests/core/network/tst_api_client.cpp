/*
 * Drives the API client against real local HTTP servers and compares three things: what the server
 * received, what the caller got back and what is left in the token store. Tests that send requests
 * script the server's answers first, build an ApiTestRegistry on its address, wait for the call
 * through awaitTask and then read the recorded requests. Failures that reach the caller are
 * checked as ApiException, with the text shown to the user. The in-process server is renewed
 * around every test function and data row, so request counts start from zero; serverFailures talks
 * to a separate DevServerProcess instead.
 */
#include "core/device/device_info_service.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/http_client.h"
#include "core/network/network_info_service.h"
#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/scripted_http_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using Response = ScriptedHttpServer::Response;

namespace {

// The order is part of the contract: registryWiring and deviceHeadersInOrder compare by index, so
// a header moved here must move in the client and in the expected values as well.
const QList<QByteArray> deviceHeaderNames = {"X-Device-Platform", "X-Device-Model", "X-OS-Version", "X-App-Version",
                                             "X-Device-Id"};

// The device headers of a request, in the order they were sent.
QList<QPair<QByteArray, QByteArray>> deviceHeadersOf(const ScriptedHttpServer::Request &request)
{
    // Repeated headers are kept, so one sent twice pushes the count above five and fails the
    // caller. Names are compared case-sensitively; one recorded in another case would be left out
    // here and be missed in the count.
    QList<QPair<QByteArray, QByteArray>> found;
    for (const auto &header : request.headers)
        if (deviceHeaderNames.contains(header.first))
            found.append(header);
    return found;
}

void storeSession(MemoryStore &store)
{
    // This replaces the whole map, so insert extra keys after calling it. The first three entries
    // belong to the session and go when it is refused; locale_code, theme_mode and device_id must
    // outlive it.
    store.values = {{"access_token", "tok-1"}, {"auth_user", R"({"id":"1","email":"a@b.hu"})"},
                    {"avatar_image", "AAAA"}, {"locale_code", "hu"}, {"theme_mode", "dark"},
                    {"device_id", "0123456789abcdef0123456789abcdef"}};
}

// The value stays a QVariant so that tests can pass text or a number where the client expects a
// bool.
QVariantMap skipAuth(QVariant value)
{
    return {{QStringLiteral("skipAuth"), value}};
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
// whose name it extends, while init and cleanup are reserved names called around each test
// function and each row.
class TestApiClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void productConfiguration();
    void registryWiring();
    void deviceHeadersInOrder_data();
    void deviceHeadersInOrder();
    void noAuthorizationWhenSignedOut();
    void cookiesAreNeitherKeptNorSent();
    void bearerTokenReadForEveryRequest();
    void emptyStoredTokenStillSendsTheScheme();
    void onlyBooleanTrueSkipsAuth_data();
    void onlyBooleanTrueSkipsAuth();
    void refusedSessionIsCleared_data();
    void refusedSessionIsCleared();
    void serverFailures_data();
    void serverFailures();
    void successCutShortIsAConnectionError_data();
    void successCutShortIsAConnectionError();
    void codedBodyIsWhole();
    void redirectsStayWithinTheOrigin_data();
    void redirectsStayWithinTheOrigin();
    void headersWithLineBreaksAreNeverSent_data();
    void headersWithLineBreaksAreNeverSent();
    void redirectChainsEnd_data();
    void redirectChainsEnd();

private:
    // Owned by the fixture and valid between init and cleanup only, so nothing taken from it may
    // be kept across tests.
    std::unique_ptr<ScriptedHttpServer> _server;
};

void TestApiClient::init()
{
    _server = std::make_unique<ScriptedHttpServer>();
    // A failed check in init makes Qt Test skip the test function, so no test runs against a
    // server that is not listening.
    QVERIFY(_server->listen());
    // Paths without a scripted answer get this one, which lets tests call made-up addresses such
    // as /anything or /a.
    _server->setDefaultResponse(Response::json(R"({"ok":true})"));
}

void TestApiClient::cleanup()
{
    // The test function has returned by now, so its local registry and client are destroyed before
    // the server goes away.
    _server.reset();
}

void TestApiClient::productConfiguration()
{
    // No request is sent here; only the configuration that the factory builds is read, so an empty
    // store and an empty payload are enough.
    auto client = createApiClient(std::make_shared<TokenStorage>(std::make_shared<MemoryStore>()), DevicePayload());
    QCOMPARE(client->config().baseUrl, apiBaseUrl());
    QVERIFY(apiBaseUrl().startsWith(QLatin1String("http")));
    // The limits are spelled out as numbers rather than read from a product constant, so changing
    // the product's time-outs has to be confirmed here.
    QCOMPARE(client->config().limits.connectTimeout, 15000ms);
    QCOMPARE(client->config().limits.receiveTimeout, 15000ms);
}

void TestApiClient::registryWiring()
{
    ProviderContainer container;
    // The device payload is fixed at start-up; without it there is no client.
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, container.read(apiClientProvider));

    // The store is registered and the overrides are set before the first successful read of the
    // client. The container hands out the same client afterwards, so a later override could not be
    // counted on to reach it.
    auto store = std::make_shared<MemoryStore>();
    store->values.insert(QStringLiteral("access_token"), QStringLiteral("from.the.plugin"));
    plugins::registerSecureStore(store);
    container.overrideWithValue(deviceInfoProvider, std::make_shared<DevicePayload>(ApiTestRegistry::samplePayload()));
    container.overrideWithValue(ipAddressProvider, std::make_shared<QString>(ApiTestRegistry::sampleIp()));

    HttpClient &client = container.read(apiClientProvider);
    // Comparing addresses shows that a second read returns the same object and not an equal copy.
    QCOMPARE(&container.read(apiClientProvider), &client);
    QCOMPARE(client.config().baseUrl, apiBaseUrl());
    // QCOMPARE returns from the test on failure, so this size check also keeps the indexing below
    // within the list.
    QCOMPARE(client.config().defaultHeaders.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(client.config().defaultHeaders[i].first, deviceHeaderNames[i]);
    QCOMPARE(client.config().defaultHeaders[4].second, QByteArray("0123456789abcdef0123456789abcdef"));
    // The token storage reaches the registered secure store.
    QCOMPARE(awaitTask(container.read(tokenStorageProvider).readAccessToken()).value.value(),
             std::optional<QString>(QStringLiteral("from.the.plugin")));
    // The registration is made through a free function and not in the container, so it does not
    // end with the container and is taken back by hand.
    plugins::registerSecureStore(nullptr);
}

void TestApiClient::deviceHeadersInOrder_data()
{
    // The values column follows the order of deviceHeaderNames: platform, model, system version,
    // app version, device id.
    QTest::addColumn<DevicePayload>("payload");
    QTest::addColumn<QByteArrayList>("values");

    QTest::newRow("full payload") << ApiTestRegistry::samplePayload()
                                  << QByteArrayList{"macos", "MacBookPro18,3", "macOS 14.4.1", "1.0.0+1",
                                                    "0123456789abcdef0123456789abcdef"};
    // An empty payload still produces all five headers; a missing value is sent as "unknown"
    // rather than leaving its header out.
    QTest::newRow("failed collection") << DevicePayload()
                                       << QByteArrayList{"unknown", "unknown", "unknown", "unknown", "unknown"};
    // device_id is inserted before platform, yet "linux" is expected first and "ff" last, so the
    // header order must not depend on how the payload was filled. The three keys left out become
    // "unknown".
    DevicePayload partial;
    partial.insert(QStringLiteral("device_id"), QStringLiteral("ff"));
    partial.insert(QStringLiteral("platform"), QStringLiteral("linux"));
    QTest::newRow("partial payload") << partial << QByteArrayList{"linux", "unknown", "unknown", "unknown", "ff"};
}

void TestApiClient::deviceHeadersInOrder()
{
    QFETCH(DevicePayload, payload);
    QFETCH(QByteArrayList, values);

    ApiTestRegistry registry(_server->url(QString()), payload);
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/anything"))));
    // A POST with skipAuth checks that leaving out the token does not leave out the device
    // headers.
    QVERIFY_OK(awaitTask(registry.client->post(QStringLiteral("/other"), Json::object(), skipAuth(true))));

    QCOMPARE(_server->requests().size(), 2);
    for (const auto &request : _server->requests()) {
        const auto sent = deviceHeadersOf(request);
        // The count together with the comparison by index rules out missing, repeated and
        // reordered headers at once.
        QCOMPARE(sent.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(sent[i].first, deviceHeaderNames[i]);
            QCOMPARE(sent[i].second, values[i]);
        }
    }
}

void TestApiClient::noAuthorizationWhenSignedOut()
{
    ApiTestRegistry registry(_server->url(QString()));
    // The store is deliberately not empty: it is the missing access_token that must keep the
    // header away, not an empty store.
    registry.store->values.insert(QStringLiteral("device_id"), QStringLiteral("abc"));
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/auth/autologin"))));
    QVERIFY(!_server->requests().constFirst().header("Authorization"));
}

void TestApiClient::cookiesAreNeitherKeptNorSent()
{
    // A server that sets a cookie: it would go back with every later request, after sign-out too.
    auto answer = Response::json(R"({"ok":true})");
    // Path=/ covers the whole server, so a client that kept the cookie would return it with the
    // later call to /auth/me.
    answer.headers = {{"Set-Cookie", "session=abc; Path=/"}};
    _server->setResponse(QStringLiteral("/auth/login"), answer);
    ApiTestRegistry registry(_server->url(QString()));
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/auth/login"))));
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/auth/me"))));

    QCOMPARE(_server->requests().size(), 2);
    // The size check above makes last() the /auth/me request, the one sent after the cookie was
    // offered.
    QVERIFY(!_server->requests().last().header("Cookie"));
}

void TestApiClient::bearerTokenReadForEveryRequest()
{
    // One client serves all three requests while the store changes behind it. A token cached at
    // construction or on first use would show up in the second or third request. Each call is
    // awaited before the next change, so every request has exactly one possible token.
    ApiTestRegistry registry(_server->url(QString()));
    registry.store->values.insert(QStringLiteral("access_token"), QStringLiteral("first.token.x"));
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/a"))));
    registry.store->values.insert(QStringLiteral("access_token"), QStringLiteral("second.token.y"));
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/b"))));
    registry.store->values.remove(QStringLiteral("access_token"));
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/c"))));

    const auto &requests = _server->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].header("Authorization"), std::optional<QByteArray>("Bearer first.token.x"));
    QCOMPARE(requests[1].header("Authorization"), std::optional<QByteArray>("Bearer second.token.y"));
    // After removal the header must be gone altogether, not repeat the last token or carry an
    // empty one.
    QVERIFY(!requests[2].header("Authorization"));
}

void TestApiClient::emptyStoredTokenStillSendsTheScheme()
{
    ApiTestRegistry registry(_server->url(QString()));
    // The key is present here with an empty value, and that still counts as a token. In
    // noAuthorizationWhenSignedOut the key is missing and no header is sent.
    registry.store->values.insert(QStringLiteral("access_token"), QString());
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/a"))));
    // The responder trims header values: "Bearer " arrives as the bare scheme.
    QCOMPARE(_server->requests().constFirst().header("Authorization"), std::optional<QByteArray>("Bearer"));
}

void TestApiClient::onlyBooleanTrueSkipsAuth_data()
{
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<bool>("skipped");

    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    // QVariant::toBool() gives true for this text and for the number 1 below, so a client that
    // merely converted the value would fail on both rows. The type has to be bool as well.
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false;
    QTest::newRow("number 1") << QVariant(1) << false;
    // An invalid QVariant stands for "option not given"; the test then passes an empty map instead
    // of a skipAuth entry without a value.
    QTest::newRow("absent") << QVariant() << false;
}

void TestApiClient::onlyBooleanTrueSkipsAuth()
{
    QFETCH(QVariant, flag);
    QFETCH(bool, skipped);

    ApiTestRegistry registry(_server->url(QString()));
    registry.store->values.insert(QStringLiteral("access_token"), QStringLiteral("tok"));
    const QVariantMap extra = flag.isValid() ? skipAuth(flag) : QVariantMap();
    QVERIFY_OK(awaitTask(registry.client->get(QStringLiteral("/a"), extra)));

    const auto &request = _server->requests().constFirst();
    // The left side is true when the header is absent, which has to match the skipped column
    // exactly.
    QCOMPARE(!request.header("Authorization"), skipped);
    // The option is for the client alone.
    QVERIFY(!request.header("skipAuth"));
    // Searching for "kip" finds the option whatever the case of its first letter, and also inside
    // a longer name such as X-Skip-Auth.
    for (const auto &header : request.headers)
        QVERIFY2(!header.first.contains("kip"), header.first.constData());
}

void TestApiClient::refusedSessionIsCleared_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<bool>("cleared");

    // A 401 clears the session unless the request opted out with a real boolean true; the text
    // "true" does not opt out. Statuses 403 and 500 leave the session alone even though the
    // request carried the token.
    QTest::newRow("401") << 401 << QVariant() << true;
    QTest::newRow("401, skipAuth false") << 401 << QVariant(false) << true;
    QTest::newRow("401, skipAuth text") << 401 << QVariant(QStringLiteral("true")) << true;
    QTest::newRow("401, skipAuth") << 401 << QVariant(true) << false;
    QTest::newRow("403") << 403 << QVariant() << false;
    QTest::newRow("500") << 500 << QVariant() << false;
}

void TestApiClient::refusedSessionIsCleared()
{
    QFETCH(int, status);
    QFETCH(QVariant, flag);
    QFETCH(bool, cleared);

    // Every row gets the same body, so the expected message is constant and only status and flag
    // decide what happens to the store.
    _server->setDefaultResponse(Response::json(R"({"detail":"Lejárt munkamenet."})", status));
    ApiTestRegistry registry(_server->url(QString()));
    storeSession(*registry.store);
    // A copy taken before the request; the rows that must not clear anything compare the whole
    // store with it.
    const auto before = registry.store->values;

    const auto outcome = awaitTask(
        registry.client->get(QStringLiteral("/auth/sessions"), flag.isValid() ? skipAuth(flag) : QVariantMap()));

    // The failure reaches the caller as what the user is told, after the interceptor saw it.
    const auto error = outcome.errorAs<ApiException>();
    QVERIFY2(error, outcome.describe().constData());
    QCOMPARE(error->statusCode, std::optional<int>(status));
    QCOMPARE(error->message, QStringLiteral("Lejárt munkamenet."));

    if (cleared) {
        // Comparing the full key list proves that the token, the user and the avatar are gone and
        // also that nothing else was removed or added.
        QCOMPARE(registry.store->values.keys(), (QStringList{"device_id", "locale_code", "theme_mode"}));
        QCOMPARE(registry.store->values.value("locale_code"), QStringLiteral("hu"));
        QCOMPARE(registry.store->values.value("theme_mode"), QStringLiteral("dark"));
        QCOMPARE(registry.store->values.value("device_id"), before.value("device_id"));
    } else {
        QCOMPARE(registry.store->values, before);
    }
}

void TestApiClient::serverFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");  // -1: none

    // The setup word selects the branch in serverFailures; "hang", "html500" and "malformed-json"
    // are also handed to the dev server word for word as the --fault value.
    QTest::newRow("nobody listening") << "refused" << QStringLiteral("Nem sikerült elérni a szervert.") << -1;
    QTest::newRow("server never answers") << "hang" << QStringLiteral("Időtúllépés. Ellenőrizd a kapcsolatot.") << -1;
    QTest::newRow("self-signed certificate") << "tls" << QStringLiteral("Érvénytelen szervertanúsítvány.") << -1;
    QTest::newRow("HTML error page") << "html500" << QStringLiteral("Ismeretlen hiba történt.") << 500;
    // The status stays 200 because a complete answer arrived and only its decoding failed. The
    // rows marked -1 never got that far.
    QTest::newRow("malformed JSON") << "malformed-json" << QStringLiteral("Ismeretlen hiba történt.") << 200;
}

void TestApiClient::serverFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(int, status);

    // Declared before the server, so it is destroyed after it: the certificate files exist for as
    // long as the process may read them.
    QTemporaryDir dir;
    QStringList options;
    if (setup == QLatin1String("hang") || setup == QLatin1String("html500") || setup == QLatin1String("malformed-json")) {
        options = {QStringLiteral("--fault"), setup};
    } else if (setup == QLatin1String("tls")) {
        QProcess openssl;
        // openssl writes its complaints to the error channel; merging the channels puts them into
        // the failure text below. The test needs openssl on the PATH and gives it up to 60
        // seconds. With -nodes the key is written without a passphrase, so the server can load it
        // unattended.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "2",
                       "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAll().constData());
        options = {QStringLiteral("--tls-cert"), dir.filePath("cert.pem"), QStringLiteral("--tls-key"),
                   dir.filePath("key.pem")};
    }

    // Constructed for every row but started only when a server is wanted; the "refused" row uses a
    // closed port instead.
    DevServerProcess server(options);
    QString origin;
    if (setup == QLatin1String("refused")) {
        origin = QStringLiteral("http://127.0.0.1:%1").arg(ScriptedHttpServer::closedPort());
    } else {
        QVERIFY2(server.start(), qPrintable(server.error()));
        origin = server.origin();
    }

    ApiTestRegistry registry(origin, ApiTestRegistry::samplePayload(), 1s);
    storeSession(*registry.store);
    const auto before = registry.store->values;
    // The call goes through the repository, one layer above the client, to show that a sign-in
    // hands the ApiException on to its caller.
    auto &repository = registry.container().read(authRepositoryProvider);
    const auto outcome = awaitTask(repository.login(QStringLiteral("demo@merovane.test"), QStringLiteral("Demo1234!")));

    const auto error = outcome.errorAs<ApiException>();
    QVERIFY2(error, outcome.describe().constData());
    QCOMPARE(error->message, message);
    // The -1 of the table becomes an empty optional, so "no status" is told apart from any real
    // code.
    QCOMPARE(error->statusCode, status < 0 ? std::nullopt : std::optional<int>(status));
    QVERIFY(!error->errors);
    // A failed sign-in must neither clear the stored session nor write a part of a new one.
    QCOMPARE(registry.store->values, before);
}

void TestApiClient::successCutShortIsAConnectionError_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("cutAfter");

    // The body is 46 bytes long. Cut after 12 it ends as {"id":"1","e, cut after 1 only the brace
    // arrives, and cut after 0 the headers come without any body.
    QTest::newRow("JSON cut in a member") << QByteArray("application/json") << 12;
    QTest::newRow("JSON cut after the opening brace") << QByteArray("application/json") << 1;
    // Shortened plain text is still valid text, so this row fails if the cut is noticed only
    // because JSON parsing breaks.
    QTest::newRow("text cut") << QByteArray("text/plain") << 12;
    QTest::newRow("nothing of the body") << QByteArray("application/json") << 0;
}

void TestApiClient::successCutShortIsAConnectionError()
{
    QFETCH(QByteArray, contentType);
    QFETCH(int, cutAfter);

    ScriptedHttpServer::Response cut{200, contentType, R"({"id":"1","email":"a@b.hu","full_name":"Anna"})", {}, false};
    cut.cutAfter = cutAfter;
    _server->setDefaultResponse(cut);
    ApiTestRegistry registry(_server->url(QString()));
    storeSession(*registry.store);
    const auto before = registry.store->values;

    const auto outcome = awaitTask(registry.client->get(QStringLiteral("/auth/autologin")));
    const auto error = outcome.errorAs<ApiException>();
    QVERIFY2(error, outcome.describe().constData());
    QCOMPARE(error->message, QStringLiteral("Nem sikerült elérni a szervert."));
    // The server did send a 200, but it must not be reported: a partial answer counts as no
    // answer. A complete body with malformed JSON keeps its 200, as serverFailures checks.
    QCOMPARE(error->statusCode, std::nullopt);
    QCOMPARE(registry.store->values, before);

    // The same at the level of the plain client: a connection error without a response.
    const auto plain = std::make_shared<HttpClient>(HttpClientConfig{_server->url(QString()), {5s, 5s}, {}});
    const auto raw = awaitTask(plain->get(QStringLiteral("/auth/autologin")));
    const auto failure = raw.errorAs<HttpError>();
    QVERIFY2(failure, raw.describe().constData());
    QCOMPARE(failure->kind, HttpErrorKind::connectionError);
    QVERIFY(!failure->response);
}

// Qt decodes a compressed body and hands on more or fewer bytes than the server declared: a
// small JSON body is longer coded than plain, and must not count as cut short.
void TestApiClient::codedBodyIsWhole()
{
    const QByteArray user = R"({"id":"1","email":"a@b.hu"})";
    // HTTP's "deflate" coding is the zlib format, so the stream is usable once the four length
    // bytes that qCompress puts in front are dropped.
    Response coded = Response::json(qCompress(user).mid(4));  // the zlib stream, without Qt's length
    coded.headers = {{"Content-Encoding", "deflate"}};
    // Guards the premise of the test. The text has 27 bytes and hardly compresses, while zlib adds
    // a header and a checksum; were the coded form shorter, the case of more bytes declared than
    // delivered would go untested.
    QVERIFY(coded.body.size() > user.size());
    _server->setDefaultResponse(coded);
    ApiTestRegistry registry(_server->url(QString()));
    storeSession(*registry.store);

    const auto outcome = awaitTask(registry.client->get(QStringLiteral("/auth/autologin")));
    QVERIFY2(!outcome.error, outcome.describe().constData());
    // The comparison is made on text, so it also requires that the members keep their order, "id"
    // before "email".
    QCOMPARE(json::serialize(*outcome.value->data), user);
}

void TestApiClient::redirectsStayWithinTheOrigin_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("location");  // %1: the API's port, %2: another server's port
    QTest::addColumn<bool>("followed");

    QTest::newRow("same origin") << QByteArray("GET") << "http://127.0.0.1:%1/landing" << true;
    QTest::newRow("same origin, relative") << QByteArray("GET") << "/landing" << true;
    QTest::newRow("another port") << QByteArray("GET") << "http://127.0.0.1:%2/landing" << false;
    // This name usually leads to the same machine and the port is the same, yet it is another
    // origin: scheme, host and port are compared as written, not by where they lead.
    QTest::newRow("another host name") << QByteArray("GET") << "http://localhost:%1/landing" << false;
    QTest::newRow("another scheme") << QByteArray("GET") << "https://127.0.0.1:%1/landing" << false;
    QTest::newRow("sign-in body to another port") << QByteArray("POST") << "http://127.0.0.1:%2/landing" << false;
}

void TestApiClient::redirectsStayWithinTheOrigin()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, location);
    QFETCH(bool, followed);

    ScriptedHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    // The other server would answer with a valid user, so a redirect followed by mistake would
    // look like a success and fail the error check below.
    elsewhere.setDefaultResponse(Response::json(R"({"id":"1","email":"a@b.hu"})"));
    // Status 307 keeps method and body, so following it after the POST would send the sign-in data
    // again to the new address.
    auto redirect = Response::text(QByteArray(), 307);
    // Replaced by hand because QString::arg fills the lowest marker present: in a row that holds
    // only %2 the first argument, the API's port, would land there.
    location.replace(QLatin1String("%1"), QString::number(_server->port()))
        .replace(QLatin1String("%2"), QString::number(elsewhere.port()));
    redirect.headers = {{"Location", location.toUtf8()}};
    _server->setResponse(QStringLiteral("/start"), redirect);
    _server->setResponse(QStringLiteral("/landing"), Response::json(R"({"id":"1","email":"a@b.hu"})"));

    ApiTestRegistry registry(_server->url(QString()));
    storeSession(*registry.store);
    const auto outcome = method == "POST"
        ? awaitTask(registry.client->post(QStringLiteral("/start"),
                                          Json{{"email", "a@b.hu"}, {"password", "Demo1234!"}}, skipAuth(true)))
        : awaitTask(registry.client->get(QStringLiteral("/start")));

    QVERIFY(outcome.finished);
    QCOMPARE(_server->requestsTo(QStringLiteral("/start")).size(), 1);
    if (followed) {
        QVERIFY_OK(outcome);
        const auto landed = _server->requestsTo(QStringLiteral("/landing"));
        QCOMPARE(landed.size(), 1);
        // Within the origin the redirected request is a full one: it carries the token and the
        // device headers again.
        QCOMPARE(landed[0].header("Authorization"), std::optional<QByteArray>("Bearer tok-1"));
        QCOMPARE(landed[0].header("X-Device-Id"), std::optional<QByteArray>("0123456789abcdef0123456789abcdef"));
    } else {
        // Not a byte of the request (token, device headers, password) reaches the other origin.
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(_server->requestsTo(QStringLiteral("/landing")).isEmpty());
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY2(error, outcome.describe().constData());
        QCOMPARE(error->message, QStringLiteral("Ismeretlen hiba történt."));
    }
    // The session stays: a refused redirect is no refused session.
    QCOMPARE(registry.store->values.value(QStringLiteral("access_token")), QStringLiteral("tok-1"));
}

void TestApiClient::headersWithLineBreaksAreNeverSent_data()
{
    QTest::addColumn<QString>("token");

    // The first three rows cover the pair and each character alone, so a check that looks only for
    // CR LF together is not enough.
    QTest::newRow("CR LF and a header") << QStringLiteral("a.b.c\r\nX-Injected: yes");
    QTest::newRow("LF alone") << QStringLiteral("a.b.c\nX-Injected: yes");
    QTest::newRow("CR alone") << QStringLiteral("a.b.c\rX-Injected: yes");
    QTest::newRow("NUL") << (QStringLiteral("a.b") + QChar(0) + QStringLiteral("c"));
    // Written out as is, the empty line would end the first request and the rest would be read as
    // a second one.
    QTest::newRow("a second request") << QStringLiteral("a.b.c\r\n\r\nGET /other HTTP/1.1\r\nHost: x");
}

void TestApiClient::headersWithLineBreaksAreNeverSent()
{
    QFETCH(QString, token);

    // A token as a hostile sign-in answer could have left it.
    ApiTestRegistry registry(_server->url(QString()));
    // The token is put straight into the store, so the check has to happen when the request is
    // built and not when a token is saved.
    registry.store->values.insert(QStringLiteral("access_token"), token);
    const auto outcome = awaitTask(registry.client->get(QStringLiteral("/auth/autologin")));

    // The API client reports it as the unknown kind, with no status: nothing was answered.
    const auto error = outcome.errorAs<ApiException>();
    QVERIFY2(error, outcome.describe().constData());
    QCOMPARE(error->statusCode, std::nullopt);
    QCOMPARE(error->message, QStringLiteral("Ismeretlen hiba történt."));
    // The request is refused before anything is sent, and the token stays in the store: without a
    // 401 there is no refused session.
    QVERIFY(_server->requests().isEmpty());
    QCOMPARE(registry.store->values.value(QStringLiteral("access_token")), token);
}

void TestApiClient::redirectChainsEnd_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("followed");

    // hops counts the redirects before the real answer. Five are followed and six are too many; -1
    // marks an address that redirects to itself.
    QTest::newRow("five hops") << 5 << true;
    QTest::newRow("six hops") << 6 << false;
    QTest::newRow("a loop") << -1 << false;
}

void TestApiClient::redirectChainsEnd()
{
    QFETCH(int, hops);
    QFETCH(bool, followed);

    // /hop/0 -> /hop/1 -> ... -> /hop/<hops>, which answers; a loop sends /hop/0 back to itself.
    for (int i = 0; i < qMax(hops, 1); ++i) {
        // With 5 hops the loop scripts /hop/0 to /hop/4, the last pointing to /hop/5. With -1,
        // qMax still gives one pass and next is 0, so /hop/0 points to itself.
        auto redirect = Response::text(QByteArray(), 307);
        const int next = hops < 0 ? 0 : i + 1;
        redirect.headers = {{"Location", "/hop/" + QByteArray::number(next)}};
        _server->setResponse(QStringLiteral("/hop/%1").arg(i), redirect);
    }
    // For the loop this address is /hop/-1, to which nothing redirects, so no answer ever ends
    // that chain.
    _server->setResponse(QStringLiteral("/hop/%1").arg(hops), Response::json(R"({"ok":true})"));

    ApiTestRegistry registry(_server->url(QString()));
    storeSession(*registry.store);
    const auto outcome = awaitTask(registry.client->get(QStringLiteral("/hop/0")));
    QVERIFY(outcome.finished);
    // (Qt sends a request again when it finds a kept connection closed: count addresses, not requests.)
    if (followed) {
        QVERIFY_OK(outcome);
        QVERIFY(!_server->requestsTo(QStringLiteral("/hop/%1").arg(hops)).isEmpty());
    } else {
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY2(error, outcome.describe().constData());
        QCOMPARE(error->message, QStringLiteral("Ismeretlen hiba történt."));
        // The loop row is left out because its only address is /hop/0, and neither of the
        // addresses below is ever named to the client.
        if (hops > 0) {
            // Five redirects were followed, the sixth not.
            QVERIFY(!_server->requestsTo(QStringLiteral("/hop/5")).isEmpty());
            QVERIFY(_server->requestsTo(QStringLiteral("/hop/6")).isEmpty());
        }
    }
    QCOMPARE(registry.store->values.value(QStringLiteral("access_token")), QStringLiteral("tok-1"));
}

// The guiless variant creates a QCoreApplication: network calls get their event loop and no
// display is needed. The .moc include that follows is required because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
