#include "core/localization/locale_controller.h"

#include "core/localization/app_localizations.h"
#include "core/platform/plugins.h"
#include "core/state/task_runner.h"
#include "core/storage/token_storage.h"

const Provider<TokenStorage> localeStorageProvider{"localeStorageProvider", [](ProviderContainer &) {
    return std::make_shared<TokenStorage>(plugins::secureStore());
}};

const Provider<LocaleController> localeControllerProvider{"localeControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<LocaleController>(c.readShared(localeStorageProvider));
    controller->start();
    return controller;
}};

LocaleController::LocaleController(std::shared_ptr<TokenStorage> storage) : _storage(std::move(storage)) {}

void LocaleController::start()
{
    launchTask(_load(), "Loading the language preference");
}

std::optional<QLocale> LocaleController::locale() const
{
    const auto *value = _state.valueOrNull();
    return (value && !_state.hasError()) ? *value : std::nullopt;
}

QCoro::Task<> LocaleController::_load()
{
    const auto self = shared_from_this();
    const auto stored = co_await _storage->readLocaleCode();
    if (!_chosen)
        setState(State::data(_fromStorage(stored)));
}

QCoro::Task<> LocaleController::setLocale(std::optional<QLocale> locale)
{
    _chosen = true;
    if (locale)
        locale = QLocale(languageCodeOf(*locale));
    setState(State::data(locale));
    if (locale)
        co_await _storage->saveLocaleCode(languageCodeOf(*locale));
    else
        co_await _storage->clearLocaleCode();
}

void LocaleController::setState(State state)
{
    _state = std::move(state);
    Q_EMIT changed();
}
