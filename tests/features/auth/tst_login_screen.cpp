/*
 * Runs the login screen in a whole app window against a scripted server, from the fields through
 * the request to the message bar or the next route. Each test builds a fresh window, waits for the
 * signed-out state and fetches the page from the router, so stack and fields start clean. The busy
 * state is set within the press and cleared when the answer comes back through the event loop,
 * which is why checks right after a press are immediate and later ones retry. Held replies freeze
 * a request halfway, so that the busy state or a departed screen can be examined without racing
 * the answer.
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

// The login screen: validation, the sign-in call, its failures, keyboard and links.
class TestLoginScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loginInvalidInputSendsNothing_data();
    void loginInvalidInputSendsNothing();
    void loginRefusedShowsOneMessageBar();
    void loginBusyDisablesOnlyTheButton();
    void loginEnterMovesFocusThenSubmits();
    void loginPasswordVisibilityToggle();
    void loginSuccessEndsOnHome();
    void loginUnexpectedFailureClearsBusyAndShowsNothing();
    void loginAnswerAfterTheScreenLeft();
    void loginLinksPushAndEscapeReturns();
    void tabWalksTheScreenInReadingOrder();
    void textsFollowTheLanguage();
};

void TestLoginScreen::initTestCase()
{
    Animation::setEnabled(false);
}

// The two error columns hold translation keys, with an empty string for a field that must show no
// error. The texts are looked up only in the test body, once an app window exists.
void TestLoginScreen::loginInvalidInputSendsNothing_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");

    QTest::newRow("both empty") << "" << "" << "validators.emailRequired" << "validators.passwordRequired";
    // Spaces alone count as a missing address, so the error is "required" rather than "invalid".
    QTest::newRow("blank address") << "   " << "Demo1234!" << "validators.emailRequired" << "";
    // "Demo123" has seven characters and is refused, while the nine of "Demo1234!" pass in the
    // neighbouring rows. The valid address keeps the other column empty, which shows that the
    // fields are judged separately.
    QTest::newRow("seven characters") << "demo@merovane.test" << "Demo123" << "" << "validators.passwordLength";
    QTest::newRow("one-letter last label") << "demo@merovane.t" << "Demo1234!" << "validators.emailInvalid" << "";
}

void TestLoginScreen::loginInvalidInputSendsNothing()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);

    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QVERIFY(login);
    login->emailField()->setText(email);
    login->passwordField()->setText(password);
    // Enter in the password field submits.
    login->passwordField()->lineEdit()->setFocus();
    QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);

    // An empty expectation is compared with a null QString, which Qt treats as equal to an empty
    // one, so it means that the field shows no error.
    QCOMPARE(errorOf(login->emailField()), emailError.isEmpty() ? QString() : currentLocalizations().t(emailError));
    QCOMPARE(errorOf(login->passwordField()), passwordError.isEmpty() ? QString() : currentLocalizations().t(passwordError));
    QVERIFY(!login->isBusy());
    QVERIFY(!login->submitButton()->isLoading());
    // The focus stays where it was.
    QCOMPARE(QApplication::focusWidget(), login->passwordField()->lineEdit());
    QCOMPARE(app.harness.sent().count(QStringLiteral("/auth/login")), 0);
}

void TestLoginScreen::loginRefusedShowsOneMessageBar()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QVERIFY(login);
    app.harness.server.setResponse(QStringLiteral("/auth/login"),
                                   Response::json(R"({"message":"Hibás e-mail-cím vagy jelszó."})", 401));

    // The padding differs in purpose: the address must reach the server trimmed, while the
    // password must arrive with its outer spaces, since they may be part of it. Both fields must
    // still show exactly what was entered afterwards.
    login->emailField()->setText(QStringLiteral("  demo@merovane.test \t"));
    login->passwordField()->setText(QStringLiteral(" pass word "));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // No retry is needed here: the press sets the busy state before it returns, and the answer
    // cannot be handled until the event loop runs again.
    QVERIFY(login->isBusy());
    QVERIFY(login->submitButton()->isLoading());

    QTRY_VERIFY(!login->isBusy());
    QVERIFY(!login->submitButton()->isLoading());
    MessageBarHost *bars = login->shell()->messageBars();
    QTRY_COMPARE(bars->currentText(), QStringLiteral("Hibás e-mail-cím vagy jelszó."));
    // An empty queue together with one visible bar shows that a failure puts up a single message
    // and leaves no other waiting behind it.
    QVERIFY(bars->queued().isEmpty());
    QCOMPARE(visibleBars(login->shell()), 1);

    const auto requests = app.harness.server.requestsTo(QStringLiteral("/auth/login"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(member(bodyOf(requests[0]), "email"), QStringLiteral("demo@merovane.test"));
    QCOMPARE(member(bodyOf(requests[0]), "password"), QStringLiteral(" pass word "));
    // The user stays, with both fields filled in.
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
    QCOMPARE(login->emailField()->text(), QStringLiteral("  demo@merovane.test \t"));
    QCOMPARE(login->passwordField()->text(), QStringLiteral(" pass word "));

    // A second failure replaces the first bar; only the latest is shown.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json(R"({"message":"Second"})", 422));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The old text is still a valid bar until the new answer arrives, so the check waits for the
    // text to change rather than for a bar to exist.
    QTRY_COMPARE(bars->currentText(), QStringLiteral("Second"));
    QTRY_VERIFY(!login->isBusy());
    QVERIFY(bars->queued().isEmpty());
    QCOMPARE(visibleBars(login->shell()), 1);
}

void TestLoginScreen::loginBusyDisablesOnlyTheButton()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // The server keeps this request open until releaseHeld(), so the busy state lasts as long as
    // the checks below need it. An immediate reply could end it as soon as events were processed.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::held());
    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    QVERIFY(login->isBusy());
    // The client-side count is already one when the press returns, whereas the server's held count
    // further down has to be awaited. That is what makes the immediate comparison after the second
    // press meaningful.
    QCOMPARE(app.harness.sent().count(QStringLiteral("/auth/login")), 1);

    QVERIFY(!login->submitButton()->isEnabled());
    QVERIFY(login->emailField()->lineEdit()->isEnabled());
    QVERIFY(login->passwordField()->lineEdit()->isEnabled());
    QVERIFY(login->forgotPasswordLink()->isEnabled());
    QVERIFY(login->registerLink()->isEnabled());
    // A press on the busy button sends nothing more.
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    QCOMPARE(app.harness.sent().count(QStringLiteral("/auth/login")), 1);

    // The answer ends it like any refusal: a message, and the button is back.
    QTRY_COMPARE(app.harness.server.heldCount(QStringLiteral("/auth/login")), 1);
    app.harness.server.releaseHeld(QStringLiteral("/auth/login"), Response::json(R"({"message":"Később"})", 503));
    QTRY_VERIFY(!login->isBusy());
    QVERIFY(login->submitButton()->isEnabled());
    // This can be read without a retry because the message is put up before the busy state ends,
    // and the line above has waited for that end.
    QCOMPARE(login->shell()->messageBars()->currentText(), QStringLiteral("Később"));
}

void TestLoginScreen::loginEnterMovesFocusThenSubmits()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json(R"({"message":"no"})", 401));

    QLineEdit *email = login->emailField()->lineEdit();
    QLineEdit *password = login->passwordField()->lineEdit();
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("demo@merovane.test"));
    // Return in the address field only moves on to the password, even though the address is
    // already valid. The form is submitted by Return in the password field.
    QTest::keyClick(email, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password);
    QVERIFY(!login->isBusy());
    QCOMPARE(app.harness.sent().count(QStringLiteral("/auth/login")), 0);

    QTest::keyClicks(password, QStringLiteral("Demo1234!"));
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(login->isBusy());
    // The focus left the fields.
    QVERIFY(QApplication::focusWidget() != password && QApplication::focusWidget() != email);
    QTRY_COMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/login")).size(), 1);
    QTRY_VERIFY(!login->isBusy());
}

void TestLoginScreen::loginPasswordVisibilityToggle()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    AuthTextField *password = login->passwordField();
    password->setText(QStringLiteral("Demo1234!"));
    IconButton *toggle = password->visibilityToggle();
    QVERIFY(toggle);
    // The address field has no toggle, so callers must expect a null pointer from
    // visibilityToggle() on a field that does not hide its text.
    QVERIFY(!login->emailField()->visibilityToggle());

    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
    // Icon and tooltip describe what a press will do, not the current state: hidden text goes with
    // the "show" icon and revealed text with the "hide" one. Toggling changes the echo mode only,
    // so the text itself must survive.
    QCOMPARE(toggle->icon(), icons::visibility);
    QCOMPARE(toggle->toolTip(), currentLocalizations().t(QStringLiteral("auth.showPassword")));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->icon(), icons::visibilityOff);
    QCOMPARE(toggle->toolTip(), currentLocalizations().t(QStringLiteral("auth.hidePassword")));
    QCOMPARE(password->text(), QStringLiteral("Demo1234!"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(toggle->icon(), icons::visibility);
}

void TestLoginScreen::loginSuccessEndsOnHome()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // Signing in takes two answers: the first delivers the token and the second the user record.
    // Both are scripted before the press because the second request follows without any further
    // action from the test.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json(R"({"access_token":"tok"})"));
    app.harness.server.setResponse(
        QStringLiteral("/auth/autologin"),
        Response::json(json::serialize(ScreenHarness::userJson(QStringLiteral("Demo User"), QStringLiteral("demo@merovane.test")))));

    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);

    QTRY_COMPARE(app.router().location(), QStringLiteral("/"));
    QTRY_VERIFY(app.page<HomeScreen>());
    // Home replaces the login screen instead of being pushed over it, so there is no entry left to
    // go back to.
    QCOMPARE(app.router().stack().size(), 1);
}

void TestLoginScreen::loginUnexpectedFailureClearsBusyAndShowsNothing()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // An answer of the wrong shape is no ApiException: it is logged, not shown.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json("[1, 2]"));
    // The expectation has to be registered before the warning is logged. Qt Test also fails the
    // test if a message announced this way never appears, so this line checks the logging as well
    // as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Signing in failed")));
    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);

    QTRY_VERIFY(!login->isBusy());
    QVERIFY(login->submitButton()->isEnabled());
    // A message would have been shown before the busy state ended.
    QVERIFY(login->shell()->messageBars()->currentText().isEmpty());
    QCOMPARE(visibleBars(login->shell()), 0);
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);
}

void TestLoginScreen::loginAnswerAfterTheScreenLeft()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    // A QPointer is needed because the screen is destroyed during this test; a plain pointer would
    // dangle and could not show that the screen is gone.
    QPointer<LoginScreen> login = app.page<LoginScreen>();
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::held());
    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // Wait until the request has really reached the server; otherwise the screen could leave too
    // early and there would be nothing held to release.
    QTRY_COMPARE(app.harness.server.heldCount(QStringLiteral("/auth/login")), 1);

    // The screen goes while the request runs; the refusal then finds nothing to update.
    app.router().go(QStringLiteral("/verify-email"));
    // go() drops the login screen from the stack, unlike push(), which keeps it alive underneath.
    // Only once the pointer is null does the late answer meet a missing screen.
    QTRY_VERIFY(login.isNull());
    app.harness.server.releaseHeld(QStringLiteral("/auth/login"), Response::json(R"({"message":"Késő"})", 401));
    // The client has to record the failure first, since a check for missing bars would pass
    // trivially before the answer arrived. The extra processEvents() then gives work already
    // posted a chance to run, and the search covers the whole app rather than one screen.
    QTRY_COMPARE(app.harness.sent().failed, QStringList{QStringLiteral("/auth/login")});
    QCoreApplication::processEvents();
    QVERIFY(app.page<VerifyEmailScreen>());
    QCOMPARE(visibleBars(app.app.get()), 0);
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);
}

void TestLoginScreen::loginLinksPushAndEscapeReturns()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // The typed address acts as a marker: a login screen rebuilt on return would come back with an
    // empty field.
    login->emailField()->setText(QStringLiteral("kept@merovane.test"));

    QTest::mouseClick(login->forgotPasswordLink(), Qt::LeftButton);
    QCOMPARE(app.router().location(), QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    QVERIFY(forgot);
    QTest::keyClick(forgot->emailField()->lineEdit(), Qt::Key_Escape);
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
    // The login screen under it kept its state.
    QCOMPARE(app.page<LoginScreen>(), login);
    QCOMPARE(login->emailField()->text(), QStringLiteral("kept@merovane.test"));

    QTest::mouseClick(login->registerLink(), Qt::LeftButton);
    // Two entries mean that registration lies on top of login. Its own "sign in" link must bring
    // the stack back to one rather than add a third.
    QCOMPARE(app.router().stack().size(), 2);
    auto *registration = app.page<RegisterScreen>();
    QVERIFY(registration);
    // "Sign in" there replaces the stack.
    QTest::mouseClick(registration->loginLink(), Qt::LeftButton);
    QCOMPARE(app.router().stack().size(), 1);
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
}

void TestLoginScreen::tabWalksTheScreenInReadingOrder()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QWidget *first = login->emailField()->lineEdit();
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{first};
    // Six controls make a full round: five presses each append a new widget and the sixth returns
    // to the first, which ends the loop. The limit of 12 only matters if focus never comes back,
    // where the list comparison then fails instead of the loop running forever.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        visited.append(QApplication::focusWidget());
    }
    // The order matters as well as the membership: the visibility toggle comes straight after its
    // password field, and the recovery link before the submit button.
    const QList<QWidget *> expected{first,
                                    login->passwordField()->lineEdit(),
                                    login->passwordField()->visibilityToggle(),
                                    login->forgotPasswordLink(),
                                    login->submitButton(),
                                    login->registerLink()};
    QCOMPARE(visited, expected);
}

void TestLoginScreen::textsFollowTheLanguage()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QCOMPARE(app.app->resolvedLocale().language(), QLocale::English);
    // The English title is saved because comparing with t() alone would also pass if both the
    // screen and the lookup had stayed in English.
    const QString english = login->shell()->titleLabel()->text();
    login->emailField()->setText(QStringLiteral("typed@merovane.test"));

    awaitTask(app.harness.container().read(localeControllerProvider).setLocale(QLocale(QStringLiteral("hu")))).get();
    // The language is awaited on the app rather than on the controller, since the labels can only
    // be compared once the change has reached the widgets.
    QTRY_COMPARE(app.app->resolvedLocale().language(), QLocale::Hungarian);
    // The same screen, retranslated, with what was typed.
    QCOMPARE(app.page<LoginScreen>(), login);
    QVERIFY(login->shell()->titleLabel()->text() != english);
    QCOMPARE(login->shell()->titleLabel()->text(), t("auth.loginTitle"));
    QCOMPARE(login->submitButton()->text(), t("auth.login"));
    QCOMPARE(login->emailField()->text(), QStringLiteral("typed@merovane.test"));
    QCOMPARE(app.app->windowTitle(), t("app.title"));
}

// Supplies main() with an application object, which the widgets and focus checks require. The moc
// file is included after it because the Q_OBJECT class is declared in this source file, not in a
// header.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
