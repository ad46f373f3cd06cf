/*
 * Drives the registration form and the verification notice inside a whole app window that talks to
 * a scripted HTTP server. Every test builds its own AppWindow, waits until the session settles as
 * signed out, and only then moves the router and takes the current screen from app.page(). It acts
 * through clicks, keys or setText() and compares three things: the texts on screen, the router's
 * location or stack, and the requests the server received. Results that may arrive later are
 * awaited with the QTRY_ macros, which keep the event loop running; plain checks demand that the
 * effect is there as soon as the click returns.
 */
#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/animation/animation.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/filled_button.h"
#include "core/ui/text_button.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/verify_email_screen.h"
#include "features/home/presentation/home_screen.h"
#include "support/app_window.h"
#include "support/await_task.h"
#include "support/screen_probes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using Response = ScriptedHttpServer::Response;
using namespace probes;

// Registration and the e-mail-verification notice it leads to.
class TestRegisterScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void registerInvalidInputSendsNothing();
    void registerEndsOnVerificationWithEncodedAddress();
    void registerRefusedKeepsTheForm();
    void verifyWithoutAddressShowsFallback();
    void verifyResendShowsOneBarAndSendsNothing();
    void verifyContinueGoesToLogin();
};

void TestRegisterScreen::initTestCase()
{
    // Qt Test calls initTestCase() once before the test slots, and nothing here turns animations
    // on again, so the setting holds for the whole run.
    Animation::setEnabled(false);
}

void TestRegisterScreen::registerInvalidInputSendsNothing()
{
    AppWindow app;
    // A failed QVERIFY returns from the method at once, so no navigation happens unless the
    // session is really signed out.
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().push(QStringLiteral("/register"));
    auto *registration = app.page<RegisterScreen>();
    QVERIFY(registration);

    // Two fields are wrong on purpose: a name of blanks counts as missing, and the confirmation
    // differs from the password only in the case of its first letter. E-mail and password are
    // valid, so their errors must stay empty.
    registration->nameField()->setText(QStringLiteral("   "));
    registration->emailField()->setText(QStringLiteral("anna@example.com"));
    registration->passwordField()->setText(QStringLiteral("Password1"));
    registration->confirmField()->setText(QStringLiteral("password1"));
    QTest::mouseClick(registration->submitButton(), Qt::LeftButton);

    const auto &l10n = currentLocalizations();
    // The expected text has the field's label filled in for the {label} placeholder. The check
    // after it catches a placeholder left standing, which the comparison alone would miss if
    // format() returned it on both sides.
    QCOMPARE(errorOf(registration->nameField()),
             l10n.format(QStringLiteral("validators.required"), {{QStringLiteral("label"), t("auth.nameFieldLabel")}}));
    QVERIFY(!errorOf(registration->nameField()).contains(QLatin1String("{label}")));
    QCOMPARE(errorOf(registration->emailField()), QString());
    QCOMPARE(errorOf(registration->passwordField()), QString());
    QCOMPARE(errorOf(registration->confirmField()), t("validators.passwordMismatch"));
    // No waiting here: validation has to finish within the click, leaving the form idle and the
    // register endpoint untouched.
    QVERIFY(!registration->isBusy());
    QCOMPARE(app.harness.sent().count(QStringLiteral("/auth/register")), 0);
}

void TestRegisterScreen::registerEndsOnVerificationWithEncodedAddress()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    // The reply must be in place before the form is submitted. It carries only an id, which fits
    // the signed-out status checked at the end.
    app.harness.server.setResponse(QStringLiteral("/auth/register"), Response::json(R"({"id":"u-9"})", 201));
    app.router().push(QStringLiteral("/register"));
    auto *registration = app.page<RegisterScreen>();
    QVERIFY(registration);

    // Enter walks through the fields and submits from the confirmation.
    registration->nameField()->lineEdit()->setFocus();
    // The blanks around the name and the e-mail address are there to be trimmed: the request below
    // must hold "Kovács Anna" and the bare address.
    registration->nameField()->lineEdit()->insert(QStringLiteral("  Kovács Anna "));
    QTest::keyClick(registration->nameField()->lineEdit(), Qt::Key_Return);
    // focusWidget() reports the widget with keyboard focus in the active window, so these checks
    // depend on the app window being active.
    QCOMPARE(QApplication::focusWidget(), registration->emailField()->lineEdit());
    QTest::keyClicks(registration->emailField()->lineEdit(), QStringLiteral(" anna+test@example.com  "));
    QTest::keyClick(registration->emailField()->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), registration->passwordField()->lineEdit());
    // Blanks in a password are part of it: they are typed into both fields and must reach the
    // server unchanged, unlike those of the name.
    QTest::keyClicks(registration->passwordField()->lineEdit(), QStringLiteral(" Secret 12 "));
    QTest::keyClick(registration->passwordField()->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), registration->confirmField()->lineEdit());
    QTest::keyClicks(registration->confirmField()->lineEdit(), QStringLiteral(" Secret 12 "));
    QTest::keyClick(registration->confirmField()->lineEdit(), Qt::Key_Return);

    // The address travels percent-encoded, "+" as %2B and "@" as %40, because a raw "+" in a query
    // may be read as a blank. The notice must then show it decoded.
    QTRY_COMPARE(app.router().location(), QStringLiteral("/verify-email?email=anna%2Btest%40example.com"));
    // A single entry means the form is gone from the stack; a notice pushed on top of it would
    // leave at least two.
    QCOMPARE(app.router().stack().size(), 1);
    auto *verify = app.page<VerifyEmailScreen>();
    QVERIFY(verify);
    QCOMPARE(verify->notice()->text(), QStringLiteral("anna+test@example.com"));

    const auto requests = app.harness.server.requestsTo(QStringLiteral("/auth/register"));
    // One request proves that Enter in the first three fields only moved the focus and that the
    // last Enter submitted once.
    QCOMPARE(requests.size(), 1);
    const Json body = bodyOf(requests[0]);
    QCOMPARE(member(body, "email"), QStringLiteral("anna+test@example.com"));
    QCOMPARE(member(body, "full_name"), QStringLiteral("Kovács Anna"));
    QCOMPARE(member(body, "password"), QStringLiteral(" Secret 12 "));
    QVERIFY(!QString::fromUtf8(requests[0].body).contains(QLatin1String("confirm")));
    // Registration signs nobody in.
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);
}

void TestRegisterScreen::registerRefusedKeepsTheForm()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    // The server's own message, not a text of the app, is what the message bar has to show after
    // the 409.
    app.harness.server.setResponse(QStringLiteral("/auth/register"),
                                   Response::json(R"({"message":"Ez az e-mail-cím már foglalt."})", 409));
    app.router().push(QStringLiteral("/register"));
    auto *registration = app.page<RegisterScreen>();
    registration->nameField()->setText(QStringLiteral("Anna"));
    registration->emailField()->setText(QStringLiteral("anna@example.com"));
    registration->passwordField()->setText(QStringLiteral("Password1"));
    registration->confirmField()->setText(QStringLiteral("Password1"));
    QTest::mouseClick(registration->submitButton(), Qt::LeftButton);

    QTRY_COMPARE(registration->shell()->messageBars()->currentText(), QStringLiteral("Ez az e-mail-cím már foglalt."));
    // The busy state gets a wait of its own, so the test does not depend on whether it ends before
    // or after the bar appears.
    QTRY_VERIFY(!registration->isBusy());
    QCOMPARE(app.router().location(), QStringLiteral("/register"));
    QCOMPARE(registration->confirmField()->text(), QStringLiteral("Password1"));
}

void TestRegisterScreen::verifyWithoutAddressShowsFallback()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().go(QStringLiteral("/verify-email"));
    auto *verify = app.page<VerifyEmailScreen>();
    QVERIFY(verify);
    QCOMPARE(verify->notice()->text(), t("verify.emailFallback"));
    QCOMPARE(verify->shell()->titleLabel()->text(), t("verify.title"));

    // Same path, other query: the notice must follow the new address. The screen is fetched again
    // because the earlier pointer may belong to a page that was replaced.
    app.router().go(QStringLiteral("/verify-email?email=a%40b.hu"));
    verify = app.page<VerifyEmailScreen>();
    QCOMPARE(verify->notice()->text(), QStringLiteral("a@b.hu"));
}

void TestRegisterScreen::verifyResendShowsOneBarAndSendsNothing()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().go(QStringLiteral("/verify-email?email=a%40b.hu"));
    auto *verify = app.page<VerifyEmailScreen>();
    // Counting all paths before and after the clicks catches a request to any endpoint, not just
    // an expected one.
    const qsizetype sentBefore = app.harness.sent().paths.size();

    QTest::mouseClick(verify->resendButton(), Qt::LeftButton);
    // The second click must neither queue another bar nor show one beside the first.
    QTest::mouseClick(verify->resendButton(), Qt::LeftButton);
    MessageBarHost *bars = verify->shell()->messageBars();
    QTRY_COMPARE(bars->currentText(), t("verify.resent"));
    QVERIFY(bars->queued().isEmpty());
    QCOMPARE(visibleBars(verify->shell()), 1);
    QCOMPARE(app.harness.sent().paths.size(), sentBefore);
}

void TestRegisterScreen::verifyContinueGoesToLogin()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().push(QStringLiteral("/verify-email?email=a%40b.hu"));
    auto *verify = app.page<VerifyEmailScreen>();
    QTest::mouseClick(verify->continueButton(), Qt::LeftButton);
    // Checked without waiting, so the click itself must replace the pushed notice and leave login
    // as the only entry.
    QCOMPARE(app.router().stack().size(), 1);
    QVERIFY(app.page<LoginScreen>());
}

// QTEST_MAIN sets up a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRegisterScreen)
#include "tst_register_screen.moc"
