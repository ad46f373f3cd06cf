/*
 * Loads translation files and picks the language to show. The list of offered languages is shared
 * by the whole process and sits behind languages(); supportedLocales(), isSupported(),
 * localeName() and resolve() all depend on it, so loadSupportedLanguages() or
 * setSupportedLanguages() has to fill it first. Each catalogue holds its own texts, which load()
 * fills and t() and format() look up.
 */
#include "core/localization/app_localizations.h"

#include "core/platform/asset_bundle.h"
#include "core/utils/json.h"

namespace {

const QString i18nFolder = QStringLiteral("lib/core/localization/i18n/");

QList<QPair<QString, QString>> builtInLanguages()
{
    return {{QStringLiteral("hu"), QStringLiteral("Magyar")}, {QStringLiteral("en"), QStringLiteral("English")}};
}

QList<QPair<QString, QString>> &languages()
{
    // Empty until filled; being local to the function, it is built on first use, whatever the
    // order of static initialisation.
    static QList<QPair<QString, QString>> list;
    return list;
}

// A flat JSON object of the asset as (member, text form) pairs in file order, or nothing.
std::optional<QList<QPair<QString, QString>>> readFlatObject(const QString &path)
{
    const auto bytes = assets::load(path);
    if (!bytes)
        return std::nullopt;
    const auto value = json::parse(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    QList<QPair<QString, QString>> members;
    for (const auto &[key, item] : value->items())
        members.append({json::toQString(key), json::textForm(item)});
    return members;
}

} // namespace

QString languageCodeOf(const QLocale &locale)
{
    // QLocale maps deprecated codes to current ones; "C" has no language. The two-letter code
    // where there is one, else the three-letter one ("fil").
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString();
    return QLocale::languageToCode(locale.language());
}

AppLocalizations::AppLocalizations(QLocale locale) : _locale(std::move(locale)) {}

const QList<QPair<QString, QString>> &AppLocalizations::supportedLanguages()
{
    return languages();
}

void AppLocalizations::setSupportedLanguages(QList<QPair<QString, QString>> list)
{
    languages() = std::move(list);
}

QCoro::Task<> AppLocalizations::loadSupportedLanguages()
{
    auto members = readFlatObject(i18nFolder + QStringLiteral("languages.json"));
    // Only a file that gives no object brings in the built-in list; a valid but empty object
    // leaves no languages at all.
    languages() = members ? *members : builtInLanguages();
    co_return;
}

QList<QLocale> AppLocalizations::supportedLocales()
{
    QList<QLocale> locales;
    for (const auto &[code, name] : languages())
        locales.append(QLocale(code));
    return locales;
}

QCoro::Task<bool> AppLocalizations::load()
{
    // Cleared before reading, so a failed reload leaves no texts of the previous load behind.
    _localizedStrings.clear();
    const QString code = languageCode();
    auto members = code.isEmpty() ? std::nullopt : readFlatObject(i18nFolder + code + QStringLiteral(".json"));
    if (!members)
        co_return false;
    for (const auto &[key, text] : *members)
        _localizedStrings.insert(key, text);
    co_return true;
}

QString AppLocalizations::languageCode() const
{
    return languageCodeOf(_locale);
}

QString AppLocalizations::t(const QString &key) const
{
    return _localizedStrings.value(key, key);
}

QString AppLocalizations::format(const QString &key, const Values &values) const
{
    QString text = t(key);
    // Later values also act on text put in by earlier ones: with a = "{b}" and then b = "x", "{a}"
    // becomes "{b}" and then "x".
    for (const auto &[name, value] : values)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return text;
}

QString AppLocalizations::localeName(const std::optional<QString> &code) const
{
    if (code) {
        for (const auto &[listed, name] : languages())
            if (listed == *code)
                return name;
    }
    // Also reached by a code missing from the list.
    return t(QStringLiteral("language.device"));
}

bool AppLocalizations::isSupported(const QLocale &locale)
{
    const QString code = languageCodeOf(locale);
    for (const QLocale &supported : supportedLocales())
        if (languageCodeOf(supported) == code)
            return true;
    return false;
}

QLocale AppLocalizations::resolve(const std::optional<QLocale> &chosen, const QStringList &preferredLanguages)
{
    QList<QLocale> requested;
    if (chosen) {
        requested.append(*chosen);
    } else {
        for (const QString &name : preferredLanguages)
            requested.append(QLocale(name));
    }
    // Returns the bare language: with hu and en offered, the preferences de-DE, en-US give en.
    for (const QLocale &locale : requested)
        if (isSupported(locale))
            return QLocale(languageCodeOf(locale));
    // An unsupported choice lands here directly, without trying the system's preferences; hu
    // covers an empty list.
    const auto locales = supportedLocales();
    return locales.isEmpty() ? QLocale(QStringLiteral("hu")) : locales.first();
}

QCoro::Task<std::shared_ptr<const AppLocalizations>> AppLocalizations::loadFor(QLocale locale)
{
    auto catalogue = std::make_shared<AppLocalizations>(std::move(locale));
    // The result of load() is ignored: after a failure the catalogue is empty and its texts read
    // as their keys.
    co_await catalogue->load();
    co_return catalogue;
}
