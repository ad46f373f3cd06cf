#pragma once

#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class SecureStore;

// The keys of everything the client keeps between runs.
namespace storage_keys {
inline constexpr auto accessToken = "access_token";
inline constexpr auto authUser = "auth_user";
inline constexpr auto avatarImage = "avatar_image";
inline constexpr auto localeCode = "locale_code";
inline constexpr auto themeMode = "theme_mode";
inline constexpr auto deviceId = "device_id";
} // namespace storage_keys

// Stateless wrapper of the secure store. No operation ever fails towards its caller: a failed
// write is lost, a failed read looks like an empty entry. It keeps no copy of any value.
// Shared-owned (see task_runner.h).
class TokenStorage : public std::enable_shared_from_this<TokenStorage> {
public:
    explicit TokenStorage(std::shared_ptr<SecureStore> store);

    QCoro::Task<> saveAccessToken(QString token);
    QCoro::Task<std::optional<QString>> readAccessToken();

    // The user record as a JSON object.
    QCoro::Task<> saveUser(Json map);
    // Nothing also when the stored text is not JSON or not a JSON object.
    QCoro::Task<std::optional<Json>> readUser();

    QCoro::Task<> saveAvatar(QString base64);
    QCoro::Task<std::optional<QString>> readAvatar();

    QCoro::Task<> saveLocaleCode(QString code);
    QCoro::Task<std::optional<QString>> readLocaleCode();
    QCoro::Task<> clearLocaleCode();

    QCoro::Task<> saveThemeMode(QString mode);
    QCoro::Task<std::optional<QString>> readThemeMode();

    // Deletes the session keys (token, user, avatar) in that order; the first failure ends it and
    // leaves the later keys in place. Preferences and the device identifier are never touched.
    QCoro::Task<> clear();

    // False once the store has refused in this run: what is written now is gone at the next start.
    bool keepsBetweenRuns() const;

private:
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> remove(QString key);

    std::shared_ptr<SecureStore> _store;
};

// The wrapper of the registered secure store, shared by everything that keeps values between runs.
extern const Provider<TokenStorage> tokenStorageProvider;
