#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The translation catalogue of one language: texts looked up by dotted key ("auth.loginTitle").
// Immutable once loaded; a missing key reads as the key itself.
class AppLocalizations {
public:
    using Values = QList<QPair<QString, QVariant>>;

    explicit AppLocalizations(QLocale locale);

    // Code -> the language's own name, in the order offered; the first is the last resort.
    static const QList<QPair<QString, QString>> &supportedLanguages();
    // Reads "lib/core/localization/i18n/languages.json"; the built-in list on any failure.
    static QCoro::Task<> loadSupportedLanguages();
    // One locale per supported language code, in list order.
    static QList<QLocale> supportedLocales();

    // Reads the language file of locale(); an empty catalogue (and false) on any failure.
    QCoro::Task<bool> load();

    const QLocale &locale() const { return _locale; }
    QString languageCode() const;

    QString t(const QString &key) const;
    // t(key) with each {name} replaced by its value's text, one value after the other.
    QString format(const QString &key, const Values &values) const;
    QString localeName(const std::optional<QString> &code) const;

    // The delegate's support test: the language code alone decides.
    static bool isSupported(const QLocale &locale);
    // The toolkit's resolution rule: the chosen language, else the first of the system's
    // preferred languages that is supported, else the first supported one.
    static QLocale resolve(const std::optional<QLocale> &chosen, const QStringList &preferredLanguages);
    // Creates and loads the catalogue for a locale (the delegate's loader).
    static QCoro::Task<std::shared_ptr<const AppLocalizations>> loadFor(QLocale locale);

    // Test hook: replaces the list without reading the asset.
    static void setSupportedLanguages(QList<QPair<QString, QString>> languages);

private:
    QLocale _locale;
    QHash<QString, QString> _localizedStrings;
};

// Language code in the toolkit's canonical form ("hu", "en").
QString languageCodeOf(const QLocale &locale);
