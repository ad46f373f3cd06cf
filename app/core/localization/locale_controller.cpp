/*
 * Connects the language choice to its storage: setLocale() reduces the choice to its language and
 * hands it to choose(), while the four overrides translate between locales and stored codes and
 * read or write them through TokenStorage. The provider starts the controller before handing it
 * out.
 */
#include "core/localization/locale_controller.h"

#include "core/localization/app_localizations.h"
#include "core/localization/stored_locale.h"
#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"

const Provider<TokenStorage> localeStorageProvider{"localeStorageProvider", [](ProviderContainer &) {
    return std::make_shared<TokenStorage>(plugins::secureStore());
}};

const Provider<LocaleController> localeControllerProvider{"localeControllerProvider", [](ProviderContainer &c) {
    auto controller = std::make_shared<LocaleController>(c.readShared(localeStorageProvider));
    controller->start();
    return controller;
}};

LocaleController::LocaleController(std::shared_ptr<TokenStorage> storage)
    : StoredPreference("Loading the language preference"), _storage(std::move(storage))
{
}

// Passing nothing goes back to the system's languages; en-US is kept as en.
QCoro::Task<> LocaleController::setLocale(std::optional<QLocale> locale)
{
    // Only the language counts: a country or a script is dropped.
    if (locale)
        locale = QLocale(languageCodeOf(*locale));
    return choose(std::move(locale));
}

std::optional<QLocale> LocaleController::decode(const std::optional<QString> &stored) const
{
    return stored_locale::decode(stored);
}

std::optional<QString> LocaleController::encode(const std::optional<QLocale> &locale) const
{
    return stored_locale::encode(locale);
}

QCoro::Task<std::optional<QString>> LocaleController::readStored()
{
    return _storage->readLocaleCode();
}

QCoro::Task<> LocaleController::writeStored(std::optional<QString> text)
{
    // No text means no explicit choice, so the entry is cleared rather than an empty code saved.
    return text ? _storage->saveLocaleCode(*text) : _storage->clearLocaleCode();
}
