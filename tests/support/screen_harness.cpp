/*
 * Joins a scripted server, a provider registry pointed at it and one in-memory store that serves
 * the session, the preferences and the plugins alike. The server has to listen before the registry
 * is built, because the registry takes its URL. storeSession() then prepares both sides of a
 * sign-in, the stored entries and the server's answer.
 */
#include "support/screen_harness.h"

#include "core/localization/app_localizations.h"
#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"
#include "core/theme/theme_mode_controller.h"
#include "features/auth/application/auth_controller.h"
#include "support/await_task.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

ScreenHarness::ScreenHarness(std::chrono::milliseconds timeout)
{
    // Loaded once per process, by the first harness. A failed load is rethrown by get() and leaves
    // the static unset, so the next harness tries again.
    static const bool languagesLoaded = [] {
        awaitTask(AppLocalizations::loadSupportedLanguages()).get();
        return true;
    }();
    Q_UNUSED(languagesLoaded);
    if (!server.listen())
        qFatal("The scripted server could not listen on 127.0.0.1");
    _registry = std::make_unique<ApiTestRegistry>(server.url(QString()), ApiTestRegistry::samplePayload(), timeout);
    _registry->client->addInterceptor(_sent);
    // The preferences live in the same store as the session.
    _registry->container().overrideWithValue(localeStorageProvider, _registry->storage);
    _registry->container().overrideWithValue(themeStorageProvider, _registry->storage);
    plugins::registerSecureStore(_registry->store);
}

ScreenHarness::~ScreenHarness()
{
    // The store was registered outside the container and would not go with it, so it is undone
    // here.
    plugins::reset();
}

void ScreenHarness::storeSession(const Json &user)
{
    // Not a JWT: a token whose expiry cannot be read counts as valid.
    store().values.insert(QString::fromLatin1(storage_keys::accessToken), QStringLiteral("test-token"));
    store().values.insert(QString::fromLatin1(storage_keys::authUser), QString::fromUtf8(json::serialize(user)));
    // The server answers with the same JSON that is stored, so both sides agree on the user.
    server.setResponse(QStringLiteral("/auth/autologin"), ScriptedHttpServer::Response::json(json::serialize(user)));
}

AuthController &ScreenHarness::auth()
{
    return container().read(authControllerProvider);
}

bool ScreenHarness::waitForStatus(AuthStatus status, int timeoutMs)
{
    AuthController &controller = auth();
    // Runs the event loop while waiting; true at once when the status already holds, false when
    // the time runs out.
    return QTest::qWaitFor([&] { return controller.state().status() == status; }, timeoutMs);
}

Json ScreenHarness::userJson(const QString &fullName, const QString &email, const std::optional<QString> &avatarUrl)
{
    Json user = Json::object();
    user["id"] = "u-1";
    user["full_name"] = json::toStd(fullName);
    user["email"] = json::toStd(email);
    // Without a URL the member is left out, not set to null.
    if (avatarUrl)
        user["avatar_url"] = json::toStd(*avatarUrl);
    user["two_factor_enabled"] = false;
    user["created_at"] = "2024-03-01T10:00:00Z";
    return user;
}

void ScreenHarness::useLanguage(const QString &code)
{
    // Waits in an event loop until the catalogue is loaded, and rethrows a failed load. The
    // catalogue is set on a shared instance, and the harness's destructor does not take it back.
    LocalizationScope::instance().setCatalogue(awaitTask(AppLocalizations::loadFor(QLocale(code))).get());
}
