#pragma once

#include "core/device/device_payload.h"
#include "core/state/provider.h"
#include "core/utils/json.h"
#include "features/auth/data/models/user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class HttpClient;
class TokenStorage;

// The session's REST calls (sign-in, registration, password reset, the signed-in user) and the
// stored-session check at start. Failures of the HTTP client come out as ApiException (the API
// client of createApiClient reports them so); answers of the wrong shape as TypeError.
// Shared-owned (see task_runner.h).
class AuthRepository : public std::enable_shared_from_this<AuthRepository> {
public:
    AuthRepository(std::shared_ptr<HttpClient> client, std::shared_ptr<TokenStorage> storage,
                   DevicePayload deviceInfo, QString ipAddress);

    // Stores the token and the user; a failing user fetch gives a provisional user instead.
    QCoro::Task<User> login(QString email, QString password);
    // Creates the account without signing in; the user is built from the answer and the input.
    QCoro::Task<User> registerAccount(QString email, QString fullName, QString password);
    QCoro::Task<> forgotPassword(QString email);
    QCoro::Task<User> me();
    // The user of a usable stored session (the server's, else the cached one), or nothing. An
    // expired or missing token clears the stored session.
    QCoro::Task<std::optional<User>> currentUser();
    QCoro::Task<> cacheUser(User user);
    // Forgets the stored session; the server is not told.
    QCoro::Task<> logout();
    // False when the session stored now will not be there at the next start (the secure store
    // refused in this run and keeps it in memory only).
    bool keepsSessionBetweenRuns() const;

private:
    QCoro::Task<QString> _fetchToken(QString email, QString password);
    // device_data of sign-in and registration: the five payload members, null when missing.
    Json _devicePayload() const;
    // jwt::isExpired now.
    static bool _isExpired(const QString &token);

    std::shared_ptr<HttpClient> _client;
    std::shared_ptr<TokenStorage> _storage;
    DevicePayload _deviceInfo;
    QString _ipAddress;
};

extern const Provider<AuthRepository> authRepositoryProvider;
