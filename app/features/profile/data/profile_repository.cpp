/*
 * Maps each account operation to one request on the shared client and turns the answer into a
 * value. Operations with a result check the body through objectBody() or profile_bodies; the
 * others ignore it and complete when the client's call does. The client is the only state, so no
 * operation here depends on an earlier one having run.
 */
#include "features/profile/data/profile_repository.h"

#include "core/network/api_client.h"
#include "core/network/http_client.h"
#include "features/profile/data/profile_bodies.h"

#include <QUrl>

const Provider<ProfileRepository> profileRepositoryProvider{"profileRepositoryProvider", [](ProviderContainer &c) {
    return std::make_shared<ProfileRepository>(c.readShared(apiClientProvider));
}};

namespace {

// Returns a reference into `response`, so the response must outlive its use; the callers keep it
// in a local for that reason. `what` ends up in the error text, as in "Expected a JSON object for
// the updated user, got nothing".
const Json &objectBody(const HttpResponse &response, const char *what)
{
    if (!response.data)
        throw TypeError(std::string("Expected a JSON object for ") + what + ", got nothing");
    return json::requireObject(*response.data, what);
}

// Members in the order given. (Built outside the coroutines: GCC 12 miscompiles brace lists there.)
Json bodyOf(const char *key, const QString &value)
{
    Json body = Json::object();
    body[key] = json::toStd(value);
    return body;
}

Json bodyOf(const char *key1, const QString &value1, const char *key2, const QString &value2)
{
    Json body = bodyOf(key1, value1);
    body[key2] = json::toStd(value2);
    return body;
}

} // namespace

ProfileRepository::ProfileRepository(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<User> ProfileRepository::updateProfile(QString fullName)
{
    const HttpResponse response =
        co_await _client->patch(QStringLiteral("/users/me"), bodyOf("full_name", fullName));
    co_return User::fromJson(objectBody(response, "the updated user"));
}

QCoro::Task<> ProfileRepository::changePassword(QString currentPassword, QString newPassword)
{
    co_await _client->post(QStringLiteral("/auth/change-password"),
                           bodyOf("current_password", currentPassword, "new_password", newPassword));
}

QCoro::Task<> ProfileRepository::changeEmail(QString newEmail, QString currentPassword)
{
    co_await _client->post(QStringLiteral("/auth/change-email"),
                           bodyOf("new_email", newEmail, "current_password", currentPassword));
}

QCoro::Task<TwoFactorSetup> ProfileRepository::setupTwoFactor()
{
    const HttpResponse response = co_await _client->post(QStringLiteral("/auth/2fa/setup"));
    co_return TwoFactorSetup::fromJson(objectBody(response, "the two-factor setup"));
}

QCoro::Task<QStringList> ProfileRepository::enableTwoFactor(QString code)
{
    const HttpResponse response =
        co_await _client->post(QStringLiteral("/auth/2fa/enable"), bodyOf("code", code));
    // An empty body is accepted here and gives no codes, whereas setupTwoFactor() throws for one.
    co_return profile_bodies::recoveryCodesOf(response.data);
}

QCoro::Task<> ProfileRepository::disableTwoFactor(QString code)
{
    co_await _client->post(QStringLiteral("/auth/2fa/disable"), bodyOf("code", code));
}

QCoro::Task<QList<ActiveSession>> ProfileRepository::sessions()
{
    const HttpResponse response = co_await _client->get(QStringLiteral("/auth/sessions"));
    co_return profile_bodies::sessionsOf(response.data);
}

QCoro::Task<> ProfileRepository::revokeSession(QString id)
{
    co_await _client->deleteResource(_sessionPath(id));
}

QCoro::Task<> ProfileRepository::revokeOtherSessions()
{
    // The request names no session; which one stays is left to the server.
    co_await _client->post(QStringLiteral("/auth/sessions/revoke-others"));
}

// For example, the id "a/b c" gives "/auth/sessions/a%2Fb%20c".
QString ProfileRepository::_sessionPath(const QString &id)
{
    // Everything but the unreserved characters is escaped, "/" included: the id stays one segment.
    return QStringLiteral("/auth/sessions/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}
