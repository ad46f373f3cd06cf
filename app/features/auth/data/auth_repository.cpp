/*
 * Turns account actions into HTTP requests and keeps the token and the user in storage. Sign-in
 * fetches a token, stores it, then asks for the profile and stores that too; the start-up check
 * goes the other way, from the stored token to a fresh profile, with the cached user as its
 * fallback. Answers are checked for shape as they are read, and a wrong one throws TypeError.
 */
#include "features/auth/data/auth_repository.h"

#include "core/device/device_info_service.h"
#include "core/network/api_client.h"
#include "core/network/http_client.h"
#include "core/network/network_info_service.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/jwt.h"


const Provider<AuthRepository> authRepositoryProvider{"authRepositoryProvider", [](ProviderContainer &c) {
    return std::make_shared<AuthRepository>(c.readShared(apiClientProvider), c.readShared(tokenStorageProvider),
                                            c.read(deviceInfoProvider), c.read(ipAddressProvider));
}};

namespace {

// Request options for the calls made without a session: sign-in, registration and password reset.
// me() sends none, as its answer depends on who is signed in.
QVariantMap withoutSession()
{
    return {{QStringLiteral("skipAuth"), true}};
}

std::string str(const QString &text)
{
    return json::toStd(text);
}

} // namespace

AuthRepository::AuthRepository(std::shared_ptr<HttpClient> client, std::shared_ptr<TokenStorage> storage,
                               DevicePayload deviceInfo, QString ipAddress)
    : _client(std::move(client)),
      _storage(std::move(storage)),
      _deviceInfo(std::move(deviceInfo)),
      _ipAddress(std::move(ipAddress))
{
}

QCoro::Task<User> AuthRepository::login(QString email, QString password)
{
    const auto self = shared_from_this();
    const QString token = co_await _fetchToken(email, password);
    // Stored before me() runs, because me() is handed no token and relies on the session already
    // being in place. If this write throws, the sign-in fails as a whole.
    co_await _storage->saveAccessToken(token);
    std::optional<User> user;
    try {
        user = co_await me();
    } catch (...) {
        // Signed in all the same; the profile fills the details in later.
        User provisional;
        // The e-mail stands in for the unknown id, so code that compares ids may see it change
        // once the real profile arrives.
        provisional.id = email;
        provisional.email = email;
        user = provisional;
    }
    // Stores the provisional user as well, so the next start has a cached user even if the profile
    // request fails again.
    co_await _storage->saveUser(user->toJson());
    co_return *user;
}

bool AuthRepository::keepsSessionBetweenRuns() const
{
    return _storage->keepsBetweenRuns();
}

// Returns the token without storing it. An empty body, a body that is not an object, a missing
// token and a token that is not text each throw TypeError, so login() stops before it writes
// anything.
QCoro::Task<QString> AuthRepository::_fetchToken(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = str(email);
    body["password"] = str(password);
    body["device_data"] = _devicePayload();
    body["ip_address"] = str(_ipAddress);
    const HttpResponse response = co_await _client->post(QStringLiteral("/auth/login"), body, withoutSession());
    if (!response.data)
        throw TypeError("Expected a JSON object for the sign-in answer, got nothing");
    const Json &answer = json::requireObject(*response.data, "the sign-in answer");
    // A null counts as absent: {"access_token": null, "accessToken": "abc"} yields "abc". When
    // both hold a value, the first spelling wins.
    const Json *token = json::firstPresent(answer, {"access_token", "accessToken"});
    if (!token)
        throw TypeError("The sign-in answer holds no access token");
    co_return json::requireString(*token, "access_token");
}

QCoro::Task<User> AuthRepository::registerAccount(QString email, QString fullName, QString password)
{
    Json body = Json::object();
    body["email"] = str(email);
    body["full_name"] = str(fullName);
    body["password"] = str(password);
    body["device_data"] = _devicePayload();
    body["ip_address"] = str(_ipAddress);
    const HttpResponse response =
        co_await _client->post(QStringLiteral("/auth/register"), body, withoutSession());
    // An empty answer or one that is not an object is read as {}, so the values the user typed
    // fill the result. A name or e-mail that is present but not text still throws TypeError.
    const Json answer = response.data && response.data->is_object() ? *response.data : Json::object();
    const Json *answeredName = json::firstPresent(answer, {"full_name"});
    const Json *answeredEmail = json::firstPresent(answer, {"email"});
    User user;
    user.id = email;
    user.fullName = answeredName ? json::requireString(*answeredName, "full_name") : fullName;
    user.email = answeredEmail ? json::requireString(*answeredEmail, "email") : email;
    co_return user;
}

QCoro::Task<> AuthRepository::forgotPassword(QString email)
{
    Json body = Json::object();
    body["email"] = str(email);
    co_await _client->post(QStringLiteral("/auth/forgot-password"), body, withoutSession());
}

QCoro::Task<User> AuthRepository::me()
{
    const HttpResponse response = co_await _client->get(QStringLiteral("/auth/autologin"));
    if (!response.data)
        throw TypeError("Expected a JSON object for the signed-in user, got nothing");
    co_return User::fromJson(json::requireObject(*response.data, "the signed-in user"));
}

// Yields the user to start with, or nothing for signed out. Errors from storage or from a
// malformed cached user are not caught here; they reach the caller.
QCoro::Task<std::optional<User>> AuthRepository::currentUser()
{
    const auto self = shared_from_this();
    const std::optional<QString> token = co_await _storage->readAccessToken();
    // The expiry check comes first, so an outdated token costs no request and is removed from
    // storage.
    if (!token || _isExpired(*token)) {
        co_await _storage->clear();
        co_return std::nullopt;
    }

    std::optional<User> cached;
    // Read before the request, so that the fallback is ready when me() throws. With no cached user
    // that fallback is empty, and the start is signed out although the token is kept.
    if (const std::optional<Json> stored = co_await _storage->readUser())
        cached = User::fromJson(*stored);

    std::optional<User> fresh;
    try {
        fresh = co_await me();
    } catch (...) {
        // Offline or refused: start with what was known; the token stays for the next start.
        co_return cached;
    }
    // Replaces the cached user, so a later start without a connection shows these details.
    co_await _storage->saveUser(fresh->toJson());
    co_return fresh;
}

QCoro::Task<> AuthRepository::cacheUser(User user)
{
    co_await _storage->saveUser(user.toJson());
}

QCoro::Task<> AuthRepository::logout()
{
    co_await _storage->clear();
}

bool AuthRepository::_isExpired(const QString &token)
{
    // Compares against this computer's clock, so a wrong system time shifts the moment a token
    // counts as expired.
    return jwt::isExpired(token, std::chrono::system_clock::now());
}

Json AuthRepository::_devicePayload() const
{
    Json payload = Json::object();
    // All five keys are always sent, in this order; a detail the device did not supply goes out as
    // null rather than being left out.
    for (const char *key : {"platform", "model", "os_version", "app_version", "device_id"}) {
        const auto value = _deviceInfo.value(QLatin1String(key));
        payload[key] = value ? Json(str(*value)) : Json(nullptr);
    }
    return payload;
}
