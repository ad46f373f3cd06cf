// The translation files define exactly the keys the client uses, with their placeholders.

#include "core/platform/asset_bundle.h"
#include "core/utils/json.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QString i18nAssets = QStringLiteral("lib/core/localization/i18n/");

// The complete key set of the client, area by area.
const QStringList expectedKeys{
    // app
    "app.title",
    // auth
    "auth.confirmPassword", "auth.confirmPasswordHint", "auth.emailHint", "auth.forgotPassword", "auth.fullName",
    "auth.fullNameHint", "auth.hasAccount", "auth.login", "auth.loginBack", "auth.loginCta", "auth.loginSubtitle",
    "auth.loginTitle", "auth.nameFieldLabel", "auth.noAccount", "auth.password", "auth.passwordBullets",
    "auth.passwordMinHint", "auth.register", "auth.hidePassword", "auth.showPassword", "auth.signInNotSaved", "auth.registerCta", "auth.registerSubtitle", "auth.registerTitle",
    // common
    "common.cancel", "common.copy", "common.email", "common.imageFiles", "common.retry", "common.save",
    "common.textFiles", "common.unknown",
    // forgot
    "forgot.send", "forgot.sentSubtitle", "forgot.sentTitle", "forgot.subtitle", "forgot.title",
    // home
    "home.dashboardPlaceholder", "home.fallbackUser", "home.greeting", "home.logout", "home.profile",
    // language
    "language.device",
    // profile
    "profile.account", "profile.appearance", "profile.changeAvatar", "profile.changePassword", "profile.changePasswordHint",
    "profile.disabled", "profile.emailAddress", "profile.emailChangeSent", "profile.enabled", "profile.exampleName",
    "profile.imageLoadError", "profile.language", "profile.loadError", "profile.memberSince", "profile.name",
    "profile.nameEmpty", "profile.nameUpdated", "profile.passwordChanged", "profile.security", "profile.session",
    "profile.theme", "profile.title", "profile.twoFactor", "profile.twoFactorDisabled", "profile.twoFactorEnabled",
    // sessions
    "sessions.currentDevice", "sessions.daysAgo", "sessions.empty", "sessions.hoursAgo", "sessions.loadError",
    "sessions.minutesAgo", "sessions.now", "sessions.refresh", "sessions.revoke", "sessions.revokeOthers",
    "sessions.revokeOthersBody", "sessions.revokeOthersSuccess", "sessions.revokeOthersTitle",
    "sessions.revokeSuccess", "sessions.title",
    // sheets
    "sheets.confirmNewPassword", "sheets.currentPassword", "sheets.editEmailTitle", "sheets.editNameTitle",
    "sheets.emailAlreadyCurrent", "sheets.emailChangeError", "sheets.emailChangeInfo", "sheets.nameSaveError",
    "sheets.newEmail", "sheets.newPassword", "sheets.passwordChangeError", "sheets.sendConfirmation",
    // theme
    "theme.device", "theme.light", "theme.dark", "theme.systemMode", "theme.lightMode", "theme.darkMode",
    // twoFactor
    "twoFactor.codeRequired", "twoFactor.codesCopied", "twoFactor.codesFileName", "twoFactor.codesSaveError",
    "twoFactor.codesSaved", "twoFactor.copyAll", "twoFactor.disable",
    "twoFactor.disableError", "twoFactor.disableInfo", "twoFactor.disableTitle", "twoFactor.done",
    "twoFactor.enable", "twoFactor.keyCopied", "twoFactor.manualKey", "twoFactor.recoveryInfo",
    "twoFactor.recoveryTitle", "twoFactor.saveAsFile", "twoFactor.setupInfo", "twoFactor.setupStartError", "twoFactor.title",
    "twoFactor.unknownError", "twoFactor.verifyError",
    // validators
    "validators.emailInvalid", "validators.emailRequired", "validators.passwordLength",
    "validators.passwordMismatch", "validators.passwordRequired", "validators.required",
    // verify
    "verify.continueLogin", "verify.emailFallback", "verify.resend", "verify.resent", "verify.subtitle",
    "verify.title",
};

// The keys filled by format(), with their one placeholder.
const QHash<QString, QString> placeholders{
    {"validators.required", "label"}, {"home.greeting", "name"},     {"profile.memberSince", "year"},
    {"sessions.minutesAgo", "count"}, {"sessions.hoursAgo", "count"}, {"sessions.daysAgo", "count"},
};

// Capture 1 is the name without its braces, so "{count}" yields count. A name has to start with a
// letter or underscore and fill the braces completely; "{0}" and "{ name }" do not match.
const QRegularExpression placeholderPattern(QStringLiteral(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})"));

// A dotted key of one of the client's areas written as a string literal.
const QRegularExpression keyLiteral(QStringLiteral(
    "\"((?:app|auth|common|forgot|home|language|profile|sessions|sheets|theme|twoFactor|validators|verify)"
    "\\.[A-Za-z][A-Za-z0-9]*)\""));

// Duplicates collapse here, so a set smaller than its list reveals a repeated key.
QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

QString describe(const QSet<QString> &keys)
{
    // QSet has no defined order, so the keys are sorted to keep failure messages the same from run
    // to run.
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    return sorted.join(QStringLiteral(", "));
}

// Member -> value of a language file as the program ships it; an empty object when unreadable.
Json loadCatalogue(const QString &code)
{
    const auto bytes = assets::load(i18nAssets + code + QStringLiteral(".json"));
    if (!bytes)
        return Json::object();
    // Only a failed parse is replaced by the empty object; valid JSON of another type is returned
    // as it is, and filesDefineExactlyTheKeys() is where the type is checked.
    return json::parse(*bytes).value_or(Json::object());
}

// The languages are the member names of languages.json; the values beside them are not used. A
// file that is missing, malformed or not an object gives an empty list, which
// shipsTheTwoLanguages() reports as a failure.
QStringList shippedLanguages()
{
    QStringList codes;
    const auto bytes = assets::load(i18nAssets + QStringLiteral("languages.json"));
    if (!bytes)
        return codes;
    const auto list = json::parse(*bytes);
    if (!list || !list->is_object())
        return codes;
    for (const auto &[code, name] : list->items())
        codes << json::toQString(code);
    return codes;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for its namesake. The expected list is the yardstick for both the shipped files and the key
// literals in the sources, so adding a key means changing the list, the count and each language
// file together.
class CatalogueKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theKeyListIsComplete()
    {
        // The first count covers entries, the second distinct keys. If one key were overwritten by
        // a copy of another, the list would still have 136 entries but the set only 135.
        // filesDefineExactlyTheKeys() repeats the number.
        QCOMPARE(expectedKeys.size(), 136);
        QCOMPARE(toSet(expectedKeys).size(), 136);
        // placeholdersArePresent() looks entries up by the keys found in the files, so a misspelt
        // key in this table would never be consulted there. It is caught here.
        for (auto it = placeholders.begin(); it != placeholders.end(); ++it)
            QVERIFY2(expectedKeys.contains(it.key()), qPrintable(it.key()));
    }

    void shipsTheTwoLanguages()
    {
        const QStringList codes = shippedLanguages();
        QVERIFY(codes.contains(QStringLiteral("hu")));
        QVERIFY(codes.contains(QStringLiteral("en")));
    }

    // One row per shipped language, named by its code so that a failure shows which file is meant.
    // Two other _data slots call this one to get the same rows.
    void filesDefineExactlyTheKeys_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString &code : shippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }

    void filesDefineExactlyTheKeys()
    {
        QFETCH(QString, code);
        // The file is not read through loadCatalogue(), which would turn a missing or broken file
        // into an empty object. Here the two cases get their own messages, and since QVERIFY2
        // leaves the slot on failure, *bytes is reached only when loading succeeded.
        const auto bytes = assets::load(i18nAssets + code + QStringLiteral(".json"));
        QVERIFY2(bytes, "the language file is not shipped");
        const auto catalogue = json::parse(*bytes);
        QVERIFY2(catalogue && catalogue->is_object(), "the language file is not a JSON object");

        QSet<QString> keys;
        for (const auto &[key, value] : catalogue->items()) {
            const QString name = json::toQString(key);
            keys.insert(name);
            // The type is tested before get<std::string>() so that a number or nested object is
            // reported with its key name. In the next check, trimming makes a value of blanks
            // count as empty.
            QVERIFY2(value.is_string(), qPrintable(name + QStringLiteral(": not a text")));
            QVERIFY2(!json::toQString(value.get<std::string>()).trimmed().isEmpty(), qPrintable(name + QStringLiteral(": empty")));
        }
        const QSet<QString> expected = toSet(expectedKeys);
        // One difference in each direction: with expected {a, b} and file keys {b, c}, missing is
        // {a} and unused is {c}. Both go into one message, so a renamed key shows its old and new
        // name together.
        const QSet<QString> missing = expected - keys;
        const QSet<QString> unused = keys - expected;
        QVERIFY2(missing.isEmpty() && unused.isEmpty(),
                 qPrintable(QStringLiteral("missing: [") + describe(missing) + QStringLiteral("], not used: [")
                            + describe(unused) + QLatin1Char(']')));
        QCOMPARE(int(catalogue->size()), 136);  // no key twice
    }

    void shippedFilesMatchTheSources_data() { filesDefineExactlyTheKeys_data(); }

    void shippedFilesMatchTheSources()
    {
        QFETCH(QString, code);
        QFile source(QStringLiteral(MEROVANE_SOURCE_DIR "/app/core/localization/i18n/") + code + QStringLiteral(".json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Compared byte for byte, as the source is opened without text translation, so a change in
        // spacing or line endings also fails. An asset that cannot be loaded counts as empty
        // bytes.
        QCOMPARE(assets::load(i18nAssets + code + QStringLiteral(".json")).value_or(QByteArray()), source.readAll());
    }

    void placeholdersArePresent_data() { filesDefineExactlyTheKeys_data(); }

    void placeholdersArePresent()
    {
        QFETCH(QString, code);
        const Json catalogue = loadCatalogue(code);
        for (const auto &[key, value] : catalogue.items()) {
            const QString name = json::toQString(key);
            const QString text = json::textForm(value);
            QSet<QString> found;
            for (const auto &match : placeholderPattern.globalMatch(text))
                found.insert(match.captured(1));
            // t() fills nothing, so only the format() keys may hold a placeholder, and only their own.
            const QSet<QString> wanted = placeholders.contains(name) ? QSet<QString>{placeholders.value(name)}
                                                                     : QSet<QString>{};
            // For home.greeting, a text with {name} passes, while one with {user} or without a
            // placeholder fails. For a key outside the table wanted is empty, so a single match is
            // enough to fail.
            QVERIFY2(found == wanted, qPrintable(name + QStringLiteral(": ") + text));
        }
    }

    // Searches the source text for quoted keys; nothing is executed, so a key put together at run
    // time is not seen. The area names are spelled out in keyLiteral, and a new area is noticed
    // only once it is added there.
    void codeUsesOnlyListedKeys()
    {
        QSet<QString> used;
        QStringList files;
        QDirIterator it(QStringLiteral(MEROVANE_SOURCE_DIR "/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto &match : keyLiteral.globalMatch(text)) {
                used.insert(match.captured(1));
                // Unknown keys are collected so that one run lists them all. The path is cut to
                // start below the source folder: with /src, mid(5) turns /src/app/a.cpp into
                // app/a.cpp.
                if (!expectedKeys.contains(match.captured(1)))
                    files << path.mid(int(qstrlen(MEROVANE_SOURCE_DIR)) + 1) + QStringLiteral(": ") + match.captured(1);
            }
        }
        QVERIFY2(files.isEmpty(), qPrintable(QStringLiteral("unknown keys: ") + files.join(QStringLiteral("; "))));
        // With a wrong folder the iterator finds no files and the check above passes with nothing
        // examined; this one then fails.
        QVERIFY2(!used.isEmpty(), "no key found in the sources: is the source folder right?");
        // The files cover every key the code asks for.
        for (const QString &code : shippedLanguages()) {
            const Json catalogue = loadCatalogue(code);
            for (const QString &key : used)
                QVERIFY2(catalogue.contains(json::toStd(key)), qPrintable(code + QStringLiteral(" lacks ") + key));
        }
    }
};

QTEST_GUILESS_MAIN(CatalogueKeysTest)
#include "tst_catalogue_keys.moc"
