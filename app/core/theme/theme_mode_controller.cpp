#include "core/theme/theme_mode_controller.h"

#include "core/platform/plugins.h"
#include "core/state/task_runner.h"
#include "core/storage/token_storage.h"

const Provider<TokenStorage> themeStorageProvider{"themeStorageProvider", [](ProviderContainer &) {
    return std::make_shared<TokenStorage>(plugins::secureStore());
}};

const Provider<ThemeModeController> themeModeControllerProvider{"themeModeControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<ThemeModeController>(c.readShared(themeStorageProvider));
    controller->start();
    return controller;
}};

ThemeModeController::ThemeModeController(std::shared_ptr<TokenStorage> storage) : _storage(std::move(storage)) {}

void ThemeModeController::start()
{
    launchTask(_load(), "Loading the theme preference");
}

ThemeMode ThemeModeController::mode() const
{
    const auto *value = _state.valueOrNull();
    return (value && !_state.hasError()) ? *value : ThemeMode::system;
}

QCoro::Task<> ThemeModeController::_load()
{
    const auto self = shared_from_this();
    const auto stored = co_await _storage->readThemeMode();
    if (!_chosen)
        setState(State::data(_fromStorage(stored)));
}

QString ThemeModeController::toStorage(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

QCoro::Task<> ThemeModeController::setMode(ThemeMode mode)
{
    _chosen = true;
    setState(State::data(mode));
    co_await _storage->saveThemeMode(toStorage(mode));
}

void ThemeModeController::setState(State state)
{
    _state = std::move(state);
    Q_EMIT changed();
}
