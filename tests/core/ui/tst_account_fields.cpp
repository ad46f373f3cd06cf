/*
 * Exercises the account_fields makers for name, email, password and confirmation. A data table
 * pins each kind's icon, keyboard, secrecy and validation message; the other tests cover the link
 * between confirmation and password, the options passed in by the caller, and the language of the
 * visibility toggle. Theme and language are shared by the whole program, so they are set before
 * the fields are made, and a test that switches language puts English back.
 */
#include "core/localization/localization_scope.h"
#include "core/theme/theme_scope.h"
#include "core/ui/account_fields.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/icon_button.h"
#include "support/screen_harness.h"
#include "support/screen_probes.h"
#include "support/test_window.h"

#include <QLineEdit>
#include <QtTest>

using probes::t;

namespace {

// Lets a table row name the maker to call; the switch in eachKindKeepsItsSettings turns it into a
// field.
enum class Kind { name, email, password, confirm };

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Icon)
Q_DECLARE_METATYPE(KeyboardType)

// The one maker of the account fields every sign-in screen and profile sheet uses.
class TestAccountFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without running animations the checks need not wait for a transition to end.
        Animation::setEnabled(false);
        ScreenHarness::useLanguage(QStringLiteral("en"));
    }
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    void eachKindKeepsItsSettings_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Icon>("icon");
        QTest::addColumn<KeyboardType>("keyboard");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("rejected");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("accepted");
        // Blanks and a tab alone do not count as a name.
        QTest::newRow("name") << Kind::name << icons::personOutline << KeyboardType::text << false << QStringLiteral(" \t ")
                              << "validators.required" << QStringLiteral("Anna");
        // A domain without a dot is refused, while blanks around a good address are tolerated.
        QTest::newRow("email") << Kind::email << icons::mailOutline << KeyboardType::emailAddress << false
                               << QStringLiteral("anna@example") << "validators.emailInvalid"
                               << QStringLiteral(" anna@example.com ");
        // The two texts sit on either side of the limit: seven characters fail, eight pass.
        QTest::newRow("password") << Kind::password << icons::lockOutline << KeyboardType::text << true
                                  << QStringLiteral("1234567") << "validators.passwordLength" << QStringLiteral("12345678");
        // Compared with the password field, which reads "Secret123".
        QTest::newRow("confirmation") << Kind::confirm << icons::lockOutline << KeyboardType::text << true
                                      << QStringLiteral("Secret12") << "validators.passwordMismatch"
                                      << QStringLiteral("Secret123");
    }

    void eachKindKeepsItsSettings()
    {
        QFETCH(Kind, kind);
        QFETCH(Icon, icon);
        QFETCH(KeyboardType, keyboard);
        QFETCH(bool, secret);
        QFETCH(QString, rejected);
        QFETCH(QString, errorKey);
        QFETCH(QString, accepted);

        QWidget form;
        // The form is the parent of the fields and deletes them when it goes out of scope, so the
        // raw pointers need no cleanup.
        AuthTextField *password = account_fields::password({}, &form);
        // Filled in every row, though only the confirmation row compares against it. In the
        // password row this is the tested field itself, and its text is replaced below.
        password->setText(QStringLiteral("Secret123"));
        AuthTextField *field = nullptr;
        switch (kind) {
        case Kind::name: field = account_fields::name({}, &form); break;
        case Kind::email: field = account_fields::email({}, &form); break;
        case Kind::password: field = password; break;
        case Kind::confirm: field = account_fields::confirmPassword(password, {}, &form); break;
        }

        QCOMPARE(field->field()->leadingIcon(), icon);
        QCOMPARE(field->field()->keyboardType(), keyboard);
        QCOMPARE(field->obscured(), secret);
        QCOMPARE(field->lineEdit()->echoMode(), secret ? QLineEdit::Password : QLineEdit::Normal);
        // Only secret fields carry a toggle; for name and email the pointer is null.
        QCOMPARE(field->visibilityToggle() != nullptr, secret);
        // With empty options a maker adds no action and no autofill hints of its own.
        QCOMPARE(field->field()->textInputAction(), TextInputAction::unspecified);
        QVERIFY(field->autofillHints().isEmpty());

        // Rejected text comes first, so the accepted text must also clear the error that the
        // failed check left on the field.
        field->setText(rejected);
        QVERIFY(!field->validate());
        const auto &l10n = currentLocalizations();
        // The "required" message has a slot for the field's label and needs it filled in; the
        // other messages are used as they stand.
        const QString error = kind == Kind::name
                                  ? l10n.format(errorKey, {{QStringLiteral("label"), t("auth.nameFieldLabel")}})
                                  : l10n.t(errorKey);
        QCOMPARE(field->field()->errorText(), std::optional<QString>(error));
        field->setText(accepted);
        QVERIFY(field->validate());
        QCOMPARE(field->field()->errorText(), std::nullopt);
    }

    // The confirmation reads the password when the form is checked, not when it was made.
    void confirmationFollowsThePasswordAsTyped()
    {
        QWidget form;
        AuthTextField *password = account_fields::password({}, &form);
        AuthTextField *confirm = account_fields::confirmPassword(password, {}, &form);
        confirm->setText(QStringLiteral("Secret123"));
        // The password is still empty here, so the two differ.
        QVERIFY(!confirm->validate());
        password->setText(QStringLiteral("Secret123"));
        QVERIFY(confirm->validate());
        password->setText(QStringLiteral("Secret123 "));  // blanks count
        QVERIFY(!confirm->validate());
    }

    void optionsReachTheField()
    {
        TestWindow w;
        int submitted = 0;
        auto *last = w.add(account_fields::email(
            {.icon = icons::alternateEmail, .onSubmit = [&submitted] { ++submitted; },
             .autofillHints = {QStringLiteral("email")}},
            nullptr));
        // Sets an action but no onSubmit, in contrast to the email field, whose onSubmit makes the
        // action "done".
        auto *next = w.add(account_fields::password({.icon = icons::lockReset, .action = TextInputAction::next}, nullptr));
        QVERIFY(w.show());

        QCOMPARE(last->field()->leadingIcon(), icons::alternateEmail);
        QCOMPARE(last->autofillHints(), QStringList{QStringLiteral("email")});
        // A submitting field is a "done" one, whatever the action says.
        QCOMPARE(last->field()->textInputAction(), TextInputAction::done);
        QCOMPARE(next->field()->leadingIcon(), icons::lockReset);
        QCOMPARE(next->field()->textInputAction(), TextInputAction::next);

        last->lineEdit()->setFocus();
        // Focus may arrive only after the window system has answered, so it is awaited before the
        // key is sent.
        QTRY_VERIFY(last->lineEdit()->hasFocus());
        QTest::keyClick(last->lineEdit(), Qt::Key_Return);
        // The email field is still empty, so Return calls onSubmit without validating first;
        // checking the form is left to the callback.
        QCOMPARE(submitted, 1);
    }

    // The toggle's tooltip (its accessible name) says what pressing it does, in the language in force.
    void visibilityToggleFollowsTheLanguage()
    {
        TestWindow w;
        auto *field = w.add(account_fields::password({}, nullptr));
        QVERIFY(w.show());
        // The same button is kept throughout, so its texts must be renewed in place when the
        // language changes.
        IconButton *toggle = field->visibilityToggle();
        const QString english = t("auth.showPassword");
        QCOMPARE(toggle->toolTip(), english);

        ScreenHarness::useLanguage(QStringLiteral("hu"));
        // If both languages had the same words, the next comparison could not tell an updated
        // tooltip from a stale one.
        QVERIFY(t("auth.showPassword") != english);
        QCOMPARE(toggle->toolTip(), t("auth.showPassword"));
        // The click reveals the password, so the toggle now offers to hide it.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->toolTip(), t("auth.hidePassword"));
        QCOMPARE(toggle->accessibleName(), t("auth.hidePassword"));
        ScreenHarness::useLanguage(QStringLiteral("en"));
        // A language change renews the words but keeps the state: the password is still revealed,
        // so the tooltip is the English "hide" text and not the "show" one.
        QCOMPARE(toggle->toolTip(), t("auth.hidePassword"));
    }
};

QTEST_MAIN(TestAccountFields)
#include "tst_account_fields.moc"
