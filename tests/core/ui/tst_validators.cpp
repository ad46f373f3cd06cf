/*
 * Checks which message the email, password, confirmation and required-field validators give for a
 * value, and how surrounding blanks are trimmed. initTestCase() loads a tiny catalogue once into
 * _l10n, with made-up texts that show which key a validator looked up, so the later slots depend
 * on that load. checks_data() supplies the rows and checks() turns a row into one validator call,
 * where an empty optional means that the value is accepted. Values that are absent altogether and
 * a catalogue without texts have slots of their own, because the string columns of the table
 * cannot express them.
 */
#include "core/localization/app_localizations.h"
#include "core/platform/asset_bundle.h"
#include "core/ui/validators.h"

#include <qcoro/qcorotask.h>

#include <QtTest>

class TestValidators : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void checks_data();
    void checks();
    void absentValues();
    void requiredFieldWithoutText();
    void trimWhitespace_data();
    void trimWhitespace();

private:
    std::shared_ptr<AppLocalizations> _l10n;
};

void TestValidators::initTestCase()
{
    // Stands in for the bundled assets: a single path gets a JSON body and other paths get
    // nullopt, so the test does not depend on the wording of the real translations.
    assets::setOverride([](const QString &path) -> std::optional<QByteArray> {
        if (path == QLatin1String("lib/core/localization/i18n/aa.json"))
            return QByteArrayLiteral(R"json({
                "validators.emailRequired": "T:emailRequired",
                "validators.emailInvalid": "T:emailInvalid",
                "validators.passwordRequired": "T:passwordRequired",
                "validators.passwordLength": "T:passwordLength",
                "validators.passwordMismatch": "T:passwordMismatch",
                "validators.required": "{label} kell ({label})"
            })json");
        return std::nullopt;
    });
    // Afar has the language code aa, which is what makes load() ask for the path served above.
    _l10n = std::make_shared<AppLocalizations>(QLocale(QLocale::Afar));
    QVERIFY(QCoro::waitFor(_l10n->load()));
    // The texts are held by _l10n from here on, so the override is needed just while load() runs.
    assets::setOverride({});
}

// check: which validator; other: the password to match, or the caption of a required field.
void TestValidators::checks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("other");
    // An empty cell stands for "no message", since a QString column cannot hold nullopt; checks()
    // translates it back.
    QTest::addColumn<QString>("expected");  // empty: accepted

    const QString ok;
    QTest::newRow("email plain") << "email" << "anna@example.com" << "" << ok;
    // Blanks at either end are dropped before the address is matched, and the next row expects the
    // same of U+00A0 and U+3000.
    QTest::newRow("email blanks around") << "email" << "  anna@example.com \t\n" << "" << ok;
    QTest::newRow("email no-break space around") << "email" << QStringLiteral("\u00A0anna@example.com\u3000") << "" << ok;
    QTest::newRow("email dots hyphens plus, three labels") << "email" << "a.b-c+tag@mail.example.com" << "" << ok;
    QTest::newRow("email underscore and hyphen labels") << "email" << "x_y@my-host.co_uk" << "" << ok;
    QTest::newRow("email two-letter last label") << "email" << "a@b.hu" << "" << ok;
    QTest::newRow("email empty") << "email" << "" << "" << "T:emailRequired";
    // Blanks alone count as no input, so this gives the "required" message and not the "invalid"
    // one.
    QTest::newRow("email blanks only") << "email" << "   \t " << "" << "T:emailRequired";
    // The last label needs at least two letters: "c" has one and fails, while "hu" above has two
    // and passes.
    QTest::newRow("email one-letter last label") << "email" << "anna@example.c" << "" << "T:emailInvalid";
    QTest::newRow("email no dot after at") << "email" << "anna@example" << "" << "T:emailInvalid";
    QTest::newRow("email non-ASCII local part") << "email" << QStringLiteral("jános@example.com") << "" << "T:emailInvalid";
    QTest::newRow("email non-ASCII domain") << "email" << QStringLiteral("anna@példa.hu") << "" << "T:emailInvalid";
    QTest::newRow("email non-ASCII last label") << "email" << QStringLiteral("anna@example.hú") << "" << "T:emailInvalid";
    QTest::newRow("email no at") << "email" << "anna.example.com" << "" << "T:emailInvalid";
    QTest::newRow("email two ats") << "email" << "anna@@example.com" << "" << "T:emailInvalid";
    QTest::newRow("email empty label") << "email" << "anna@.example.com" << "" << "T:emailInvalid";
    QTest::newRow("email blank inside") << "email" << "an na@example.com" << "" << "T:emailInvalid";
    // The break is followed by "x", so trimming leaves it in place. A pattern that was satisfied
    // by the first line alone would accept this value.
    QTest::newRow("email line break inside") << "email" << "anna@example.com\nx" << "" << "T:emailInvalid";
    QTest::newRow("email empty local part") << "email" << "@example.com" << "" << "T:emailInvalid";

    // Passwords are not trimmed: eight blanks have length eight and reach the minimum.
    QTest::newRow("password eight blanks") << "password" << "        " << "" << ok;
    QTest::newRow("password eight characters") << "password" << "Demo123!" << "" << ok;
    QTest::newRow("password seven characters") << "password" << "Demo123" << "" << "T:passwordLength";
    QTest::newRow("password seven blanks") << "password" << "       " << "" << "T:passwordLength";
    QTest::newRow("password empty") << "password" << "" << "" << "T:passwordRequired";
    // Counted in UTF-16 units: the emoji is two.
    QTest::newRow("password six plus surrogate pair") << "password" << QStringLiteral("abcdef\U0001F600") << "" << ok;
    // Five letters plus two units for the emoji make 7, one short of 8; the row above has 6 + 2 =
    // 8 and passes.
    QTest::newRow("password five plus surrogate pair") << "password" << QStringLiteral("abcde\U0001F600") << ""
                                                       << "T:passwordLength";

    // The confirmation is a plain comparison with no check for emptiness, so two empty strings
    // match.
    QTest::newRow("confirm both empty") << "confirm" << "" << "" << ok;
    QTest::newRow("confirm equal") << "confirm" << "Demo1234!" << "Demo1234!" << ok;
    QTest::newRow("confirm case differs") << "confirm" << "demo1234!" << "Demo1234!" << "T:passwordMismatch";
    QTest::newRow("confirm not trimmed") << "confirm" << "Demo1234! " << "Demo1234!" << "T:passwordMismatch";
    QTest::newRow("confirm empty against text") << "confirm" << "" << "Demo1234!" << "T:passwordMismatch";

    QTest::newRow("required text") << "required" << "Anna" << "Név" << ok;
    // The catalogue text holds {label} twice, and both places must be filled: "{label} kell
    // ({label})" becomes "Név kell (Név)".
    QTest::newRow("required blanks only, label everywhere") << "required" << "  \t" << "Név" << "Név kell (Név)";
    QTest::newRow("required empty") << "required" << "" << "Name" << "Name kell (Name)";
    QTest::newRow("required no-break space only") << "required" << QStringLiteral("\u00A0") << "Name"
                                                  << "Name kell (Name)";
}

void TestValidators::checks()
{
    QFETCH(QString, check);
    QFETCH(QString, value);
    QFETCH(QString, other);
    QFETCH(QString, expected);

    std::optional<QString> result;
    // A name that matches none of the three comparisons runs as a required field, so a new kind of
    // check needs a branch here as well as rows.
    if (check == QLatin1String("email"))
        result = Validators::email(value, *_l10n);
    else if (check == QLatin1String("password"))
        result = Validators::password(value, *_l10n);
    else if (check == QLatin1String("confirm"))
        result = Validators::confirmPassword(value, other, *_l10n);
    else
        result = Validators::requiredField(value, *_l10n, other);

    // The text is compared first, so that a failure prints the message. value_or() makes nullopt
    // and an empty string look alike, which is why the next line also checks whether there was a
    // message at all.
    QCOMPARE(result.value_or(QString()), expected);
    QCOMPARE(result.has_value(), !expected.isEmpty());
}

// A value that is not there must be treated like an empty one, giving the "required" message and
// not the one about format or length.
void TestValidators::absentValues()
{
    QCOMPARE(Validators::email(std::nullopt, *_l10n), std::optional<QString>(QStringLiteral("T:emailRequired")));
    QCOMPARE(Validators::password(std::nullopt, *_l10n), std::optional<QString>(QStringLiteral("T:passwordRequired")));
    QCOMPARE(Validators::requiredField(std::nullopt, *_l10n, QStringLiteral("Név")),
             std::optional<QString>(QStringLiteral("Név kell (Név)")));
}

// The local catalogue is constructed without calling load(), so lookups find no text. Validators
// must still report an error then, with the key as the message.
void TestValidators::requiredFieldWithoutText()
{
    // A catalogue without the key gives the key itself; there is no placeholder to fill.
    const AppLocalizations empty{QLocale(QLocale::C)};
    QCOMPARE(Validators::requiredField(QStringLiteral(" "), empty, QStringLiteral("Név")),
             std::optional<QString>(QStringLiteral("validators.required")));
    // The address fails because its last label "c" is a single letter, so the key for the
    // "invalid" message comes back.
    QCOMPARE(Validators::email(QStringLiteral("a@b.c"), empty), std::optional<QString>(QStringLiteral("validators.emailInvalid")));
}

void TestValidators::trimWhitespace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing to trim") << "a b" << "a b";
    QTest::newRow("ASCII blanks and breaks") << " \t\r\n a b \n" << "a b";
    // U+FEFF is a format character and not a space to QChar::isSpace(), so QString::trimmed()
    // would leave it at the front.
    QTest::newRow("byte-order mark and no-break spaces") << QStringLiteral("\uFEFF\u00A0a\u2003\u202F") << "a";
    QTest::newRow("only blanks") << "  \u3000 " << "";
    QTest::newRow("empty") << "" << "";
}

void TestValidators::trimWhitespace()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The leading :: is needed because this slot has the same name and hides the free function
    // inside the class.
    QCOMPARE(::trimWhitespace(text), expected);
}

// No widgets are involved, so a QCoreApplication is enough; waiting for load() needs its event
// loop.
QTEST_GUILESS_MAIN(TestValidators)
#include "tst_validators.moc"
