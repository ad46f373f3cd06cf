/*
 * Checks the app's translations: loading the list of offered languages, choosing one for the user,
 * and reading texts from a language's catalogue. The language list and the asset override are
 * static state shared by all tests, so each test starts from the shipped files and may then
 * replace single assets or set the list directly. Catalogues are loaded through awaited tasks and
 * then queried for plain texts, filled-in texts and language names. Missing or broken files are
 * part of the checks: the list falls back to the built-in languages, while a catalogue shows its
 * keys.
 */
#include "core/localization/app_localizations.h"

#include "core/platform/asset_bundle.h"
#include "core/utils/json.h"
#include "support/await_task.h"

#include <QFile>
#include <QtTest>

using Languages = QList<QPair<QString, QString>>;

namespace {

// The override matches on this exact path; if it differs from the one the loader asks for, the
// shipped file is read instead.
const QString listAsset = QStringLiteral("lib/core/localization/i18n/languages.json");

QString languageAsset(const QString &code)
{
    return QStringLiteral("lib/core/localization/i18n/") + code + QStringLiteral(".json");
}

// Replaces some asset files: a path mapped to nothing is missing; the others are the shipped ones.
void overrideAssets(QHash<QString, std::optional<QByteArray>> files)
{
    // The map is captured by value because the override is called long after this function has
    // returned.
    assets::setOverride([files](const QString &path) -> std::optional<QByteArray> {
        // Presence is tested separately from the value: a path mapped to nothing must be reported
        // as missing, while an unlisted path goes on to the shipped file.
        if (files.contains(path))
            return files.value(path);
        // Shipped assets are compiled into the program as Qt resources, hence the ":/" prefix.
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    });
}

// Both the content of the shipped list and the fallback when the list cannot be read. Hungarian
// comes first, which decides the outcome when no preference matches.
Languages builtIn()
{
    return {{QStringLiteral("hu"), QStringLiteral("Magyar")}, {QStringLiteral("en"), QStringLiteral("English")}};
}

// A catalogue of the language "de" with the given file text.
std::shared_ptr<const AppLocalizations> catalogueWith(const QByteArray &file)
{
    // Only this one file is replaced. "de" is not in the shipped list of languages, so loading a
    // catalogue does not depend on the language being offered.
    overrideAssets({{languageAsset(QStringLiteral("de")), file}});
    return awaitTask(AppLocalizations::loadFor(QLocale(QStringLiteral("de")))).get();
}

} // namespace

// These let the types be used as test data columns. The alias is needed for the first, since the
// comma inside QPair would split the macro's argument in two.
Q_DECLARE_METATYPE(Languages)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(AppLocalizations::Values)

class AppLocalizationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The override is cleared before the list is loaded, because loading reads through it.
    // Reloading also drops any list that the previous test or row has set.
    void init()
    {
        assets::setOverride({});
        awaitTask(AppLocalizations::loadSupportedLanguages()).get();
    }

    // Only the override is cleared here; a changed language list stays until the next init().
    void cleanup() { assets::setOverride({}); }

    void loadsTheShippedLanguageList()
    {
        QCOMPARE(AppLocalizations::supportedLanguages(), builtIn());
        const QList<QLocale> locales = AppLocalizations::supportedLocales();
        QCOMPARE(locales.size(), 2);
        QCOMPARE(locales[0].language(), QLocale::Hungarian);
        QCOMPARE(locales[1].language(), QLocale::English);
        // Language code only, no country.
        QCOMPARE(locales[1].name(), QLocale(QStringLiteral("en")).name());
        QCOMPARE(languageCodeOf(locales[1]), QStringLiteral("en"));
    }

    void languageList_data()
    {
        // An empty optional stands for a missing file, which is a different case from a file with
        // no content.
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<Languages>("expected");
        QTest::newRow("missing") << std::optional<QByteArray>() << builtIn();
        QTest::newRow("malformed") << std::optional<QByteArray>(R"({"hu":"Magyar",)") << builtIn();
        QTest::newRow("empty file") << std::optional<QByteArray>("") << builtIn();
        // Valid JSON that is not an object is refused like a malformed file.
        QTest::newRow("a list") << std::optional<QByteArray>(R"(["hu","en"])") << builtIn();
        QTest::newRow("a text") << std::optional<QByteArray>(R"("hu")") << builtIn();
        QTest::newRow("english first") << std::optional<QByteArray>(R"({"en":"English","hu":"Magyar"})")
                                       << Languages{{"en", "English"}, {"hu", "Magyar"}};
        // The file's order is kept, neither sorted by code nor rearranged to match the built-in
        // list.
        QTest::newRow("three languages") << std::optional<QByteArray>(R"({"hu":"Magyar","en":"English","de":"Deutsch"})")
                                         << Languages{{"hu", "Magyar"}, {"en", "English"}, {"de", "Deutsch"}};
        // A name that is not text does not spoil the file: the number 1 becomes "1" and true
        // becomes "true".
        QTest::newRow("non-text names") << std::optional<QByteArray>(R"({"hu":1,"en":true})")
                                        << Languages{{"hu", "1"}, {"en", "true"}};
    }

    void languageList()
    {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(Languages, expected);
        // A list that matches none of the expected ones, so a load that leaves the old list in
        // place fails, also in the rows that expect the built-in languages.
        AppLocalizations::setSupportedLanguages({{QStringLiteral("xx"), QStringLiteral("stale")}});
        overrideAssets({{listAsset, file}});
        awaitTask(AppLocalizations::loadSupportedLanguages()).get();
        QCOMPARE(AppLocalizations::supportedLanguages(), expected);
        QCOMPARE(AppLocalizations::supportedLocales().size(), expected.size());
    }

    // Clearing the returned list must not touch the shared one.
    void supportedLocalesIsAFreshList()
    {
        QList<QLocale> locales = AppLocalizations::supportedLocales();
        locales.clear();
        QCOMPARE(AppLocalizations::supportedLocales().size(), 2);
    }

    // The order of choice is the user's chosen language, then the device's preferences in turn,
    // then the first language listed.
    void resolve_data()
    {
        QTest::addColumn<Languages>("languages");
        QTest::addColumn<QString>("chosen");  // empty: follow the device
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        const Languages englishFirst{{"en", "English"}, {"hu", "Magyar"}};
        QTest::newRow("british english") << builtIn() << "" << QStringList{"en-GB", "hu-HU"} << "en";
        QTest::newRow("underscore form") << builtIn() << "" << QStringList{"en_US"} << "en";
        // "de" is not offered and is passed over; "hu" is the first that is, so "en" is not
        // reached.
        QTest::newRow("first supported preference") << builtIn() << "" << QStringList{"de", "hu", "en"} << "hu";
        QTest::newRow("third language") << builtIn() << "" << QStringList{"de-DE"} << "hu";
        // Same preference as the row above but another list order: the fallback is the first
        // entry, not a fixed language.
        QTest::newRow("third language, english listed first") << englishFirst << "" << QStringList{"de"} << "en";
        QTest::newRow("no preferred languages") << builtIn() << "" << QStringList{} << "hu";
        QTest::newRow("no preferred languages, english first") << englishFirst << "" << QStringList{} << "en";
        QTest::newRow("chosen wins") << builtIn() << "en" << QStringList{"hu-HU"} << "en";
        QTest::newRow("chosen with country") << builtIn() << "en_GB" << QStringList{"hu"} << "en";
        // A choice that is not offered goes straight to the first listed language; the device's
        // "en" is not consulted although it is offered.
        QTest::newRow("chosen but not offered") << builtIn() << "de" << QStringList{"en"} << "hu";
        // A language with a three-letter code only.
        QTest::newRow("three-letter code") << Languages{{"hu", "Magyar"}, {"fil", "Filipino"}} << ""
                                           << QStringList{"fil-PH"} << "fil";
    }

    void resolve()
    {
        QFETCH(Languages, languages);
        QFETCH(QString, chosen);
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        AppLocalizations::setSupportedLanguages(languages);
        // An empty text must become no choice at all, since a QLocale made from it would still
        // count as a choice.
        const std::optional<QLocale> choice = chosen.isEmpty() ? std::nullopt : std::optional(QLocale(chosen));
        const QLocale resolved = AppLocalizations::resolve(choice, preferred);
        QCOMPARE(languageCodeOf(resolved), expected);
        // Comparing language codes alone would let a country through: "en-GB" has to resolve to
        // the locale that plain "en" gives, not to the British one.
        QCOMPARE(resolved.territory(), QLocale(expected).territory());  // the bare language's locale
    }

    void loadsTheLanguageFile_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("hu") << "hu";
        QTest::newRow("en") << "en";
    }

    void loadsTheLanguageFile()
    {
        QFETCH(QString, code);
        AppLocalizations catalogue{QLocale(code)};
        QVERIFY(awaitTask(catalogue.load()).get());
        const QString title = catalogue.t(QStringLiteral("auth.loginTitle"));
        QVERIFY(!title.isEmpty());
        // t() returns the key itself for an unknown text, so a title equal to its key means the
        // file was not used.
        QVERIFY(title != QStringLiteral("auth.loginTitle"));
        QCOMPARE(catalogue.t(QStringLiteral("auth.noSuchKey")), QStringLiteral("auth.noSuchKey"));
        QCOMPARE(catalogue.languageCode(), code);
    }

    // Locales with a country must find the files named by language alone. Had neither loaded, both
    // sides would return the same key and the comparison would fail.
    void theTwoLanguagesDiffer()
    {
        const auto hu = awaitTask(AppLocalizations::loadFor(QLocale(QStringLiteral("hu-HU")))).get();
        const auto en = awaitTask(AppLocalizations::loadFor(QLocale(QStringLiteral("en-GB")))).get();
        QVERIFY(hu->t(QStringLiteral("common.cancel")) != en->t(QStringLiteral("common.cancel")));
    }

    void anUnreadableLanguageFileShowsKeys_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::newRow("absent") << std::optional<QByteArray>();
        // The closing brace is missing, so even the entry that could be read is not used.
        QTest::newRow("malformed") << std::optional<QByteArray>(R"({"auth.loginTitle":"Hi")");
        QTest::newRow("a list") << std::optional<QByteArray>(R"(["auth.loginTitle"])");
    }

    void anUnreadableLanguageFileShowsKeys()
    {
        QFETCH(std::optional<QByteArray>, file);
        // The Hungarian file is replaced while the English one stays intact, so a fall-back to
        // another language would show up as real text.
        overrideAssets({{languageAsset(QStringLiteral("hu")), file}});
        AppLocalizations catalogue{QLocale(QStringLiteral("hu"))};
        QCOMPARE(awaitTask(catalogue.load()).get(), false);
        QCOMPARE(catalogue.t(QStringLiteral("auth.loginTitle")), QStringLiteral("auth.loginTitle"));
        // The missing text gives its key here too, and the value for "count" has nowhere to go.
        QCOMPARE(catalogue.format(QStringLiteral("sessions.minutesAgo"), {{QStringLiteral("count"), 5}}),
                 QStringLiteral("sessions.minutesAgo"));
        // No fall-back to another language.
        QCOMPARE(catalogue.localeName(std::nullopt), QStringLiteral("language.device"));
    }

    // The C locale names no language, so there is no file to look for: load() reports failure and
    // texts show as keys.
    void aLocaleWithoutLanguageLoadsNothing()
    {
        AppLocalizations catalogue{QLocale::c()};
        QCOMPARE(awaitTask(catalogue.load()).get(), false);
        QCOMPARE(catalogue.t(QStringLiteral("app.title")), QStringLiteral("app.title"));
    }

    void loadsALanguageWithAThreeLetterCode()
    {
        // Only the list of languages is set here; the text file is supplied separately below.
        AppLocalizations::setSupportedLanguages({{QStringLiteral("fil"), QStringLiteral("Filipino")}});
        // Support is decided by language alone, so the country in "fil_PH" does not matter.
        QVERIFY(AppLocalizations::isSupported(QLocale(QStringLiteral("fil_PH"))));
        QCOMPARE(languageCodeOf(AppLocalizations::supportedLocales().value(0)), QStringLiteral("fil"));
        overrideAssets({{languageAsset(QStringLiteral("fil")), QByteArray(R"({"app.title":"Pamagat"})")}});
        AppLocalizations catalogue{QLocale(QStringLiteral("fil"))};
        QVERIFY(awaitTask(catalogue.load()).get());
        QCOMPARE(catalogue.t(QStringLiteral("app.title")), QStringLiteral("Pamagat"));
    }

    void nonTextValuesBecomeText()
    {
        const auto catalogue = catalogueWith(R"({"a.number":5,"a.flag":false,"a.text":"x"})");
        QCOMPARE(catalogue->t(QStringLiteral("a.number")), QStringLiteral("5"));
        QCOMPARE(catalogue->t(QStringLiteral("a.flag")), QStringLiteral("false"));
        QCOMPARE(catalogue->t(QStringLiteral("a.text")), QStringLiteral("x"));
    }

    // Values are applied one after another in the order given, each to the text left by the one
    // before.
    void format_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<AppLocalizations::Values>("values");
        QTest::addColumn<QString>("expected");
        using V = AppLocalizations::Values;
        QTest::newRow("count") << QByteArray("{count} perce") << V{{"count", 5}} << "5 perce";
        QTest::newRow("every occurrence") << QByteArray("{count}/{count}") << V{{"count", 12}} << "12/12";
        // Numbers are written without digit grouping, whatever the language.
        QTest::newRow("plain digits") << QByteArray("{count}") << V{{"count", 1234567}} << "1234567";
        QTest::newRow("two values") << QByteArray("{a} and {b}") << V{{"a", "A"}, {"b", "B"}} << "A and B";
        // A value's text holding a later entry's placeholder is filled by that entry too...
        QTest::newRow("value holds a later placeholder") << QByteArray("{a} and {b}") << V{{"a", "{b}"}, {"b", "X"}}
                                                         << "X and X";
        // First "{b}" becomes "{a}", giving "{a} and {a}"; the second entry then fills both.
        QTest::newRow("later placeholder, other order") << QByteArray("{a} and {b}")
                                                        << V{{"b", "{a}"}, {"a", "X"}} << "X and X";
        // ...but not by an earlier one, which has been applied already.
        QTest::newRow("value holds an earlier placeholder") << QByteArray("{a} and {b}")
                                                            << V{{"a", "X"}, {"b", "{a}"}} << "X and {a}";
        QTest::newRow("missing placeholder stays") << QByteArray("{a} {missing}") << V{{"a", "A"}} << "A {missing}";
        QTest::newRow("unused value") << QByteArray("no placeholder") << V{{"count", 5}} << "no placeholder";
        QTest::newRow("no values") << QByteArray("{name}") << V{} << "{name}";
        // Only the inner "{name}" is replaced, so the outer pair of braces remains.
        QTest::newRow("braces are not escaped") << QByteArray("{{name}}") << V{{"name", "N"}} << "{N}";
    }

    void format()
    {
        QFETCH(QByteArray, text);
        QFETCH(AppLocalizations::Values, values);
        QFETCH(QString, expected);
        // Going through the JSON writer escapes the text properly, so a row may hold quotes or
        // backslashes without breaking the file.
        const Json file = Json::object({{"k.text", text.toStdString()}});
        const auto catalogue = catalogueWith(QByteArray::fromStdString(file.dump()));
        QCOMPARE(catalogue->format(QStringLiteral("k.text"), values), expected);
    }

    void formatsTheShippedTexts()
    {
        const auto hu = awaitTask(AppLocalizations::loadFor(QLocale(QStringLiteral("hu")))).get();
        const QString text = hu->format(QStringLiteral("sessions.minutesAgo"), {{QStringLiteral("count"), 5}});
        // Checks that the number went in and no placeholder is left, without tying the test to the
        // exact wording.
        QVERIFY2(text.contains(QLatin1Char('5')) && !text.contains(QLatin1Char('{')), qPrintable(text));
        const QString greeting = hu->format(QStringLiteral("home.greeting"), {{QStringLiteral("name"), QStringLiteral("Anna")}});
        QVERIFY2(greeting.contains(QStringLiteral("Anna")), qPrintable(greeting));
    }

    // A listed language is shown by its name from the language list; anything else gives the
    // catalogue's "language.device" text.
    void localeName_data()
    {
        QTest::addColumn<QString>("code");  // empty: nothing
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << "" << "Device text";
        // The catalogue used is itself a "de" one, yet the name is missing because only the list
        // of offered languages counts.
        QTest::newRow("unlisted") << "de" << "Device text";
        QTest::newRow("hu") << "hu" << "Magyar";
        QTest::newRow("en") << "en" << "English";
    }

    void localeName()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        const auto catalogue = catalogueWith(R"({"language.device":"Device text"})");
        // An empty code in the table stands for no language chosen and is passed as an empty
        // optional.
        QCOMPARE(catalogue->localeName(code.isEmpty() ? std::nullopt : std::optional(code)), expected);
    }

    // Both separators, hyphen and underscore, are accepted and the country is ignored.
    void isSupported_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("supported");
        QTest::newRow("en-US") << "en-US" << true;
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("hu") << "hu" << true;
        QTest::newRow("de") << "de" << false;
        QTest::newRow("C") << "C" << false;
    }

    void isSupported()
    {
        QFETCH(QString, locale);
        QFETCH(bool, supported);
        // The answer depends on the shared list, which init() has just reloaded with Hungarian and
        // English.
        QCOMPARE(AppLocalizations::isSupported(QLocale(locale)), supported);
    }
};

// No window is needed, only the core application object.
QTEST_GUILESS_MAIN(AppLocalizationsTest)
#include "tst_app_localizations.moc"
