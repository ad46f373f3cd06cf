/*
 * Connects the theme choice to token storage: the provider builds the controller over the shared
 * storage, and the two overrides pass the text between the base class and the store.
 */
#include "core/theme/theme_mode_controller.h"

#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"

const Provider<TokenStorage> themeStorageProvider{"themeStorageProvider", [](ProviderContainer &) {
    return std::make_shared<TokenStorage>(plugins::secureStore());
}};

const Provider<ThemeModeController> themeModeControllerProvider{"themeModeControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<ThemeModeController>(c.readShared(themeStorageProvider));
    // Started before it is returned, so readers of the provider never get an unstarted controller.
    controller->start();
    return controller;
}};

ThemeModeController::ThemeModeController(std::shared_ptr<TokenStorage> storage)
    : StoredPreference("Loading the theme preference"), _storage(std::move(storage))
{
}

QCoro::Task<std::optional<QString>> ThemeModeController::readStored()
{
    return _storage->readThemeMode();
}

QCoro::Task<> ThemeModeController::writeStored(std::optional<QString> text)
{
    // Without a text, the word "system" is saved.
    return _storage->saveThemeMode(text.value_or(stored_theme_mode::encode(ThemeMode::system)));
}
