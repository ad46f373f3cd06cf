// The catalogue files: the language list and a language file (the input split at its first NUL
// byte), then every lookup and placeholder filling the screens make.
#include "fuzz_support.h"

#include "core/localization/app_localizations.h"
#include "core/platform/asset_bundle.h"

namespace {
// These two buffers stand in for the catalogue files. Each run fills them from the input, and the
// asset override installed at start-up hands them out when AppLocalizations loads. The language
// list is loaded first, since the supported locales and the resolved one come from it; then a few
// catalogues are loaded and queried with fixed and input-made keys.
QByteArray languagesFile;
QByteArray languageFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    // Installed once, but it reads the buffers at call time, so each run's loads see that run's
    // input. Any path other than the language list gets the language file.
    assets::setOverride([](const QString &path) -> std::optional<QByteArray> {
        if (path.endsWith(QLatin1String("/languages.json")))
            return languagesFile;
        return languageFile;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    // Without a NUL both files get the whole input. With one, "[]", NUL, "{}" gives "[]" as the
    // list and "{}" as the language file; later NULs stay in the language file.
    languagesFile = split < 0 ? input : input.left(split);
    languageFile = split < 0 ? input : input.mid(split + 1);

    QCoro::waitFor(AppLocalizations::loadSupportedLanguages());
    const QList<QLocale> locales = AppLocalizations::supportedLocales();
    if (locales.isEmpty() && !AppLocalizations::supportedLanguages().isEmpty())
        fuzz::fail("one locale per listed language");

    // The cut at 64 bytes may fall inside a UTF-8 sequence, which then decodes to U+FFFD.
    const QString someText = QString::fromUtf8(languageFile.left(64));
    const QStringList preferred{QStringLiteral("en-GB"), someText, QStringLiteral("de")};
    const QLocale resolved = AppLocalizations::resolve(std::nullopt, preferred);
    (void)AppLocalizations::resolve(QLocale(someText), preferred);
    (void)AppLocalizations::isSupported(QLocale(someText));

    int loaded = 0;
    // At most three catalogues are loaded per run, however many languages the input lists.
    for (const QLocale &locale : locales.mid(0, 2) + QList<QLocale>{resolved}) {
        AppLocalizations catalogue(locale);
        QCoro::waitFor(catalogue.load());
        ++loaded;
        // The label's value itself looks like a placeholder, so filling meets braces that came
        // from a value.
        const AppLocalizations::Values values{
            {QStringLiteral("label"), QStringLiteral("{name}")},
            {QStringLiteral("name"), someText},
            {QStringLiteral("year"), 2024},
            {QStringLiteral("count"), 5},
        };
        for (const char *key : {"validators.required", "home.greeting", "profile.memberSince", "sessions.minutesAgo",
                                "sessions.hoursAgo", "sessions.daysAgo", "auth.loginTitle"}) {
            const QString text = catalogue.format(QString::fromLatin1(key), values);
            (void)text;
        }
        (void)catalogue.format(someText, values);
        if (catalogue.t(QStringLiteral("no.such.key\x01")) != QStringLiteral("no.such.key\x01"))
            fuzz::fail("a missing key reads as itself");
        (void)catalogue.localeName(someText);
        (void)catalogue.localeName(std::nullopt);
    }
    (void)loaded;
    return 0;
}
