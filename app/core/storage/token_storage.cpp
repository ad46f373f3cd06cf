/*
 * Stores the session values and preferences as strings under fixed keys. The named save and read
 * calls go through the private write() and read(), which turn an exception of the store into a
 * lost value or an empty result; clear() calls the store directly, because it has to notice a
 * failure to stop there.
 */
#include "core/storage/token_storage.h"

#include "core/platform/plugins.h"
#include "core/platform/secure_store.h"

const Provider<TokenStorage> tokenStorageProvider{"tokenStorageProvider", [](ProviderContainer &) {
    return std::make_shared<TokenStorage>(plugins::secureStore());
}};

TokenStorage::TokenStorage(std::shared_ptr<SecureStore> store) : _store(std::move(store)) {}

bool TokenStorage::keepsBetweenRuns() const
{
    return _store->keepsBetweenRuns();
}

// Key and value are by-value parameters, so they live in the coroutine frame while the store call
// is suspended. Nothing of `this` is touched after the co_await, so no hold on the object is taken
// here.
QCoro::Task<> TokenStorage::write(QString key, QString value)
{
    try {
        co_await _store->write(key, value);
    } catch (...) {
        // Best effort by design: the value is lost for the next run only.
    }
}

QCoro::Task<std::optional<QString>> TokenStorage::read(QString key)
{
    try {
        co_return co_await _store->read(key);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> TokenStorage::remove(QString key)
{
    try {
        co_await _store->remove(key);
    } catch (...) {
    }
}

QCoro::Task<> TokenStorage::saveAccessToken(QString token)
{
    co_await write(storage_keys::accessToken, token);
}

QCoro::Task<std::optional<QString>> TokenStorage::readAccessToken()
{
    co_return co_await read(storage_keys::accessToken);
}

QCoro::Task<> TokenStorage::saveUser(Json map)
{
    co_await write(storage_keys::authUser, QString::fromUtf8(json::serialize(map)));
}

QCoro::Task<std::optional<Json>> TokenStorage::readUser()
{
    const auto text = co_await read(storage_keys::authUser);
    if (!text)
        co_return std::nullopt;
    auto value = json::parse(text->toUtf8());
    // Text such as `[1,2]` parses but is an array, so it reads as nothing; a caller that gets a
    // value can rely on it being an object.
    if (!value || !value->is_object())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<> TokenStorage::saveAvatar(QString base64)
{
    co_await write(storage_keys::avatarImage, base64);
}

QCoro::Task<std::optional<QString>> TokenStorage::readAvatar()
{
    co_return co_await read(storage_keys::avatarImage);
}

QCoro::Task<> TokenStorage::saveLocaleCode(QString code)
{
    co_await write(storage_keys::localeCode, code);
}

QCoro::Task<std::optional<QString>> TokenStorage::readLocaleCode()
{
    co_return co_await read(storage_keys::localeCode);
}

// Removes the entry instead of saving an empty string, so that a later read gives nothing and not
// an empty code.
QCoro::Task<> TokenStorage::clearLocaleCode()
{
    co_await remove(storage_keys::localeCode);
}

QCoro::Task<> TokenStorage::saveThemeMode(QString mode)
{
    co_await write(storage_keys::themeMode, mode);
}

QCoro::Task<std::optional<QString>> TokenStorage::readThemeMode()
{
    co_return co_await read(storage_keys::themeMode);
}

QCoro::Task<> TokenStorage::clear()
{
    // Needed here because `_store` is read again after the first co_await, when the owner may
    // already have let go.
    const auto self = shared_from_this();
    try {
        // One try block spans the three deletions; going through remove() would swallow each
        // failure and carry on with the next key.
        co_await _store->remove(storage_keys::accessToken);
        co_await _store->remove(storage_keys::authUser);
        co_await _store->remove(storage_keys::avatarImage);
    } catch (...) {
        // The first failing deletion ends the clearing silently.
    }
}
