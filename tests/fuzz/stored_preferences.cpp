// The language code and the theme mode read back from the secure store.
#include "fuzz_support.h"

#include "core/localization/app_localizations.h"
#include "core/localization/stored_locale.h"
#include "core/storage/token_storage.h"
#include "core/theme/theme_mode.h"

// Stores one input text as both the language code and the theme mode, then reads each back through
// TokenStorage and its decoder. The results are compared with what the raw text allows, so the
// storage layer and the decoders are checked together.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    // The offered languages are fixed here because the check on the decoded locale names the same
    // two codes; change both together.
    AppLocalizations::setSupportedLanguages(
        {{QStringLiteral("hu"), QStringLiteral("Magyar")}, {QStringLiteral("en"), QStringLiteral("English")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::storedText(data, size);
    auto store = std::make_shared<MemoryStore>();
    store->values.insert(QString::fromLatin1(storage_keys::localeCode), text);
    store->values.insert(QString::fromLatin1(storage_keys::themeMode), text);
    const auto storage = std::make_shared<TokenStorage>(store);

    const std::optional<QLocale> locale = stored_locale::decode(QCoro::waitFor(storage->readLocaleCode()));
    if (locale && !(text == QLatin1String("hu") || text == QLatin1String("en")))
        fuzz::fail("only an offered language code gives a language");
    if (locale && languageCodeOf(*locale) != text)
        fuzz::fail("the language is the stored code");

    const ThemeMode mode = stored_theme_mode::decode(QCoro::waitFor(storage->readThemeMode()));
    // The comparison is exact: "dark" gives dark, while "Dark", "dark " and an empty text all give
    // system.
    const ThemeMode expected = text == QLatin1String("light") ? ThemeMode::light
                               : text == QLatin1String("dark") ? ThemeMode::dark
                                                                : ThemeMode::system;
    if (mode != expected)
        fuzz::fail("light and dark are read, anything else is the system's mode");
    return 0;
}
