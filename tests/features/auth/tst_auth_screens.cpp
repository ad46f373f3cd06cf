/*
 * Drives the signed-out part of the app through its real window against a scripted HTTP server,
 * checking what the user sees, where the router ends up and what was sent. Each test builds its
 * own SignedOutApp, waits until the auth state is unauthenticated, and only then fetches the
 * current page as the screen type it expects. Server answers are scripted before the click or key
 * press that triggers the request. Effects that happen within the click are compared at once,
 * while those that depend on an answer are polled with the QTRY macros. Checks that nothing was
 * sent first let the event loop run for a while.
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
#include "support/screen_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Response = ScriptedHttpServer::Response;

// Looks the key up at the moment of the call, so the same key gives English or Hungarian text
// depending on the locale active then; textsFollowTheLanguage relies on that.
QString t(const char *key)
{
    return currentLocalizations().t(QString::fromLatin1(key));
}

// A field without an error yields an empty string, so "no error" can be compared against QString()
// like any other text.
QString errorOf(AuthTextField *field)
{
    return field->field()->errorText().value_or(QString());
}

// A body that does not parse becomes a default Json instead of stopping the helper, so the failure
// shows up in the comparison that follows.
Json bodyOf(const ScriptedHttpServer::Request &request)
{
    return json::parse(request.body).value_or(Json());
}

// A missing member and one that is not a string both give an empty string. Comparing with a
// non-empty expected value therefore fails in both cases.
QString member(const Json &object, const char *name)
{
    return object.contains(name) && object[name].is_string() ? json::toQString(object[name].get<std::string>()) : QString();
}

// Bars on display in a surface (a replaced bar is gone once it has left).
int visibleBars(QWidget *surface)
{
    // isVisible() is true only if the ancestors are shown too, so the window has to be on display
    // for this count to mean anything. Bars that exist but are hidden are left out.
    int count = 0;
    for (MessageBar *bar : surface->findChildren<MessageBar *>())
        count += bar->isVisible() ? 1 : 0;
    return count;
}

// The whole window, signed out, on the login screen.
struct SignedOutApp {
    // The harness is declared before the app because members are destroyed in reverse order: the
    // window must go before the container it was built on.
    ScreenHarness harness;
    std::unique_ptr<CrmApp> app;

    // The timeout goes to the harness. Tests that script an answer which never comes pass a short
    // one, so that the request expires while they wait.
    explicit SignedOutApp(std::chrono::milliseconds timeout = std::chrono::seconds(5)) : harness(timeout)
    {
        // The locale has to be stored before CrmApp is constructed, so that the window starts in
        // English whatever the language of the machine.
        harness.store().values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
        app = std::make_unique<CrmApp>(harness.container());
        app->resize(900, 900);
        app->show();
        app->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks depend on this wait. A failure only warns, and the test goes on.
        if (!QTest::qWaitForWindowActive(app.get()))
            qWarning("The test window did not become active");
    }

    AppRouter &router() { return app->router(); }

    // Gives nullptr when the current page is of another type, so verifying the result also
    // verifies which screen is open. The pointer is not owned and can dangle once navigation
    // removes the page.
    template<typename T>
    T *page() const
    {
        return qobject_cast<T *>(app->currentPage());
    }
};

} // namespace

// Qt Test runs the private slots as tests, and no window or server is shared between them. The
// exception is the animation switch set in initTestCase, which stays in force for the whole run.
class TestAuthScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Qt Test pairs this slot with the test of the same name by its _data suffix and runs the test
    // once per row, so the two must be renamed together.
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

    void registerInvalidInputSendsNothing();
    void registerEndsOnVerificationWithEncodedAddress();
    void registerRefusedKeepsTheForm();

    void verifyWithoutAddressShowsFallback();
    void verifyResendShowsOneBarAndSendsNothing();
    void verifyContinueGoesToLogin();

    void forgotSendsTrimmedAddressAndConfirms();
    void forgotFailureKeepsTheForm();
    void forgotInvalidAddressSendsNothing();

    void textsFollowTheLanguage();
};

void TestAuthScreens::initTestCase()
{
    // Qt Test calls initTestCase once before the first test, so animations are already off when
    // the first window is built.
    Animation::setEnabled(false);
}

void TestAuthScreens::loginInvalidInputSendsNothing_data()
{
    // The column names must match the QFETCH names in the test. The two error columns hold
    // translation keys, not texts, and an empty key means that the field must show no error.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");

    QTest::newRow("both empty") << "" << "" << "validators.emailRequired" << "validators.passwordRequired";
    // Three spaces count as a missing address rather than an invalid one. The valid password shows
    // that one bad field is enough to stop the request.
    QTest::newRow("blank address") << "   " << "Demo1234!" << "validators.emailRequired" << "";
    // "Demo123" has seven characters and is refused for its length, while "Demo1234!" with nine
    // passes in the other rows.
    QTest::newRow("seven characters") << "demo@merovane.test" << "Demo123" << "" << "validators.passwordLength";
    QTest::newRow("one-letter last label") << "demo@merovane.t" << "Demo1234!" << "validators.emailInvalid" << "";
}

void TestAuthScreens::loginInvalidInputSendsNothing()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);

    SignedOutApp app;
    // The page is looked up only after the auth state has settled, because the login screen is
    // expected only for a signed-out user.
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QVERIFY(login);
    login->emailField()->setText(email);
    login->passwordField()->setText(password);
    // Enter in the password field submits.
    login->passwordField()->lineEdit()->setFocus();
    QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);

    // The keys are translated here and not in the rows, since the _data slot runs before this test
    // has created its app and locale.
    QCOMPARE(errorOf(login->emailField()), emailError.isEmpty() ? QString() : currentLocalizations().t(emailError));
    QCOMPARE(errorOf(login->passwordField()), passwordError.isEmpty() ? QString() : currentLocalizations().t(passwordError));
    QVERIFY(!login->isBusy());
    QVERIFY(!login->submitButton()->isLoading());
    // The focus stays where it was.
    QCOMPARE(QApplication::focusWidget(), login->passwordField()->lineEdit());
    // A request sent by mistake would need the event loop to reach the server. Checked at once,
    // the list would be empty even if one had been sent.
    QTest::qWait(50);
    QVERIFY(app.harness.server.requestsTo(QStringLiteral("/auth/login")).isEmpty());
}

void TestAuthScreens::loginRefusedShowsOneMessageBar()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QVERIFY(login);
    // Scripted before the click, so that the answer is in place when the request arrives.
    app.harness.server.setResponse(QStringLiteral("/auth/login"),
                                   Response::json(R"({"message":"Hibás e-mail-cím vagy jelszó."})", 401));

    // Both values carry outer whitespace on purpose: the address must be trimmed on sending, the
    // password must not.
    login->emailField()->setText(QStringLiteral("  demo@merovane.test \t"));
    login->passwordField()->setText(QStringLiteral(" pass word "));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // Plain QVERIFY is enough here, because the answer cannot be handled before the event loop
    // runs again. The busy state must be set within the click itself.
    QVERIFY(login->isBusy());
    QVERIFY(login->submitButton()->isLoading());

    QTRY_VERIFY(!login->isBusy());
    QVERIFY(!login->submitButton()->isLoading());
    MessageBarHost *bars = login->shell()->messageBars();
    QTRY_COMPARE(bars->currentText(), QStringLiteral("Hibás e-mail-cím vagy jelszó."));
    // An empty queue together with one visible bar shows that the message was neither doubled nor
    // left waiting behind another.
    QVERIFY(bars->queued().isEmpty());
    QCOMPARE(visibleBars(login->shell()), 1);

    const auto requests = app.harness.server.requestsTo(QStringLiteral("/auth/login"));
    QCOMPARE(requests.size(), 1);
    // The address arrives without its two leading spaces and its trailing space and tab, whereas
    // the password keeps a space at each end.
    QCOMPARE(member(bodyOf(requests[0]), "email"), QStringLiteral("demo@merovane.test"));
    QCOMPARE(member(bodyOf(requests[0]), "password"), QStringLiteral(" pass word "));
    // The user stays, with both fields filled in.
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
    // Trimming applies only to the value sent; the text in the field stays as it was typed.
    QCOMPARE(login->emailField()->text(), QStringLiteral("  demo@merovane.test \t"));
    QCOMPARE(login->passwordField()->text(), QStringLiteral(" pass word "));

    // A second failure replaces the first bar; only the latest is shown.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json(R"({"message":"Second"})", 422));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The first bar may still be up at this point, so the wait is for the new text and not just
    // for any bar.
    QTRY_COMPARE(bars->currentText(), QStringLiteral("Second"));
    QTRY_VERIFY(!login->isBusy());
    QVERIFY(bars->queued().isEmpty());
    QCOMPARE(visibleBars(login->shell()), 1);
}

void TestAuthScreens::loginBusyDisablesOnlyTheButton()
{
    // 800 ms leaves room for the checks of the busy state below, including the 100 ms wait, and
    // still expires well within the 5 seconds allowed at the end.
    SignedOutApp app(std::chrono::milliseconds(800));
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::never());
    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    QVERIFY(login->isBusy());

    QVERIFY(!login->submitButton()->isEnabled());
    QVERIFY(login->emailField()->lineEdit()->isEnabled());
    QVERIFY(login->passwordField()->lineEdit()->isEnabled());
    QVERIFY(login->forgotPasswordLink()->isEnabled());
    QVERIFY(login->registerLink()->isEnabled());
    // A press on the busy button runs nothing.
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The first request is still open after these 100 ms, so a count of 1 means that the second
    // press added nothing.
    QTest::qWait(100);
    QCOMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/login")).size(), 1);

    // The time-out ends it like any refusal: a message, and the button is back.
    QTRY_VERIFY_WITH_TIMEOUT(!login->isBusy(), 5000);
    QVERIFY(login->submitButton()->isEnabled());
    // No server message exists in this case, so the test asks only for some text and does not fix
    // its wording.
    QVERIFY(!login->shell()->messageBars()->currentText().isEmpty());
}

void TestAuthScreens::loginEnterMovesFocusThenSubmits()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // A refusal keeps the login screen open, so the login pointer stays usable until the last
    // check.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json(R"({"message":"no"})", 401));

    QLineEdit *email = login->emailField()->lineEdit();
    QLineEdit *password = login->passwordField()->lineEdit();
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("demo@merovane.test"));
    QTest::keyClick(email, Qt::Key_Return);
    // Return in the address field only moves on to the password. The checks below confirm that it
    // did not submit as well.
    QCOMPARE(QApplication::focusWidget(), password);
    QVERIFY(!login->isBusy());
    QTest::qWait(50);
    QVERIFY(app.harness.server.requestsTo(QStringLiteral("/auth/login")).isEmpty());

    QTest::keyClicks(password, QStringLiteral("Demo1234!"));
    QTest::keyClick(password, Qt::Key_Return);
    // Here Return comes from the last field, so it submits instead of moving the focus to another
    // field.
    QVERIFY(login->isBusy());
    // The focus left the fields.
    QVERIFY(QApplication::focusWidget() != password && QApplication::focusWidget() != email);
    QTRY_COMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/login")).size(), 1);
    QTRY_VERIFY(!login->isBusy());
}

void TestAuthScreens::loginPasswordVisibilityToggle()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    AuthTextField *password = login->passwordField();
    password->setText(QStringLiteral("Demo1234!"));
    IconButton *toggle = password->visibilityToggle();
    QVERIFY(toggle);
    // Only the password field has a toggle; for the address field the accessor gives null.
    QVERIFY(!login->emailField()->visibilityToggle());

    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(toggle->icon(), icons::visibility);
    // The tooltip names what a press will do, not the current state: hidden text offers "show",
    // visible text offers "hide".
    QCOMPARE(toggle->toolTip(), currentLocalizations().t(QStringLiteral("auth.showPassword")));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->icon(), icons::visibilityOff);
    QCOMPARE(toggle->toolTip(), currentLocalizations().t(QStringLiteral("auth.hidePassword")));
    // Switching the echo mode must change only the display, not the content.
    QCOMPARE(password->text(), QStringLiteral("Demo1234!"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(toggle->icon(), icons::visibility);
}

void TestAuthScreens::loginSuccessEndsOnHome()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json(R"({"access_token":"tok"})"));
    // The login answer holds just a token, and the user comes from this second path. Both must be
    // scripted before the click for the sign-in to reach home.
    app.harness.server.setResponse(
        QStringLiteral("/auth/autologin"),
        Response::json(json::serialize(ScreenHarness::userJson(QStringLiteral("Demo User"), QStringLiteral("demo@merovane.test")))));

    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);

    QTRY_COMPARE(app.router().location(), QStringLiteral("/"));
    QTRY_VERIFY(app.page<HomeScreen>());
    // A stack of one means that home replaced the login screen, so going back cannot return to it.
    QCOMPARE(app.router().stack().size(), 1);
}

void TestAuthScreens::loginUnexpectedFailureClearsBusyAndShowsNothing()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // An answer of the wrong shape is no ApiException: it is logged, not shown.
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::json("[1, 2]"));
    // This must be registered before the click. It is also a check of its own, since Qt Test fails
    // the test if the expected warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Signing in failed")));
    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);

    QTRY_VERIFY(!login->isBusy());
    QVERIFY(login->submitButton()->isEnabled());
    // Gives a wrongly shown bar time to appear before the test concludes that there is none.
    QTest::qWait(50);
    QVERIFY(login->shell()->messageBars()->currentText().isEmpty());
    QCOMPARE(visibleBars(login->shell()), 0);
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);
}

void TestAuthScreens::loginAnswerAfterTheScreenLeft()
{
    SignedOutApp app(std::chrono::milliseconds(500));
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    // QPointer turns null when the screen is destroyed, which a raw pointer could not report.
    QPointer<LoginScreen> login = app.page<LoginScreen>();
    app.harness.server.setResponse(QStringLiteral("/auth/login"), Response::never());
    login->emailField()->setText(QStringLiteral("demo@merovane.test"));
    login->passwordField()->setText(QStringLiteral("Demo1234!"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The server must have the request before the navigation below, otherwise the screen could
    // leave before anything was running.
    QTRY_COMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/login")).size(), 1);

    // The screen goes while the request runs; its time-out then finds nothing to update.
    app.router().go(QStringLiteral("/verify-email"));
    // Waits for the real destruction of the screen, not only for its replacement as the current
    // page.
    QTRY_VERIFY(login.isNull());
    // The request expires after 500 ms, so 1200 ms is enough for the time-out to be handled while
    // the screen is already gone.
    QTest::qWait(1200);
    QVERIFY(app.page<VerifyEmailScreen>());
    // Searches the whole window, because the login shell no longer exists and a stray bar could
    // only show up elsewhere.
    QCOMPARE(visibleBars(app.app.get()), 0);
}

void TestAuthScreens::loginLinksPushAndEscapeReturns()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    // This text serves as a marker: finding it again after Escape shows that the screen was kept
    // and not rebuilt.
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
    // The two entries are the login screen and the registration pushed on top of it.
    QCOMPARE(app.router().stack().size(), 2);
    auto *registration = app.page<RegisterScreen>();
    QVERIFY(registration);
    // "Sign in" there replaces the stack.
    QTest::mouseClick(registration->loginLink(), Qt::LeftButton);
    QCOMPARE(app.router().stack().size(), 1);
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
}

void TestAuthScreens::tabWalksTheScreenInReadingOrder()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QWidget *first = login->emailField()->lineEdit();
    // The walk starts from a known widget, which also serves as the mark for having come full
    // circle.
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{first};
    // The limit ends the loop if the focus never returns to the first field. With the six expected
    // stops, the sixth Tab wraps round and breaks the loop before the first field is added again.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        visited.append(QApplication::focusWidget());
    }
    const QList<QWidget *> expected{first,
                                    login->passwordField()->lineEdit(),
                                    login->passwordField()->visibilityToggle(),
                                    login->forgotPasswordLink(),
                                    login->submitButton(),
                                    login->registerLink()};
    // Comparing whole lists catches a wrong order as well as a stop that is missing or added.
    QCOMPARE(visited, expected);
}

void TestAuthScreens::registerInvalidInputSendsNothing()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().push(QStringLiteral("/register"));
    auto *registration = app.page<RegisterScreen>();
    QVERIFY(registration);

    // A name of spaces only counts as empty, so it must give the "required" error.
    registration->nameField()->setText(QStringLiteral("   "));
    registration->emailField()->setText(QStringLiteral("anna@example.com"));
    registration->passwordField()->setText(QStringLiteral("Password1"));
    // Differs from the password only in the case of the first letter, so the comparison has to be
    // case-sensitive.
    registration->confirmField()->setText(QStringLiteral("password1"));
    QTest::mouseClick(registration->submitButton(), Qt::LeftButton);

    const auto &l10n = currentLocalizations();
    // The expected text is built with the same placeholder the form has to fill, here with the
    // label of the name field.
    QCOMPARE(errorOf(registration->nameField()),
             l10n.format(QStringLiteral("validators.required"), {{QStringLiteral("label"), t("auth.nameFieldLabel")}}));
    // Needed beside the comparison above: if the placeholder were left unfilled on both sides, the
    // two texts would still be equal.
    QVERIFY(!errorOf(registration->nameField()).contains(QLatin1String("{label}")));
    QCOMPARE(errorOf(registration->emailField()), QString());
    QCOMPARE(errorOf(registration->passwordField()), QString());
    QCOMPARE(errorOf(registration->confirmField()), t("validators.passwordMismatch"));
    QVERIFY(!registration->isBusy());
    QTest::qWait(50);
    QVERIFY(app.harness.server.requestsTo(QStringLiteral("/auth/register")).isEmpty());
}

void TestAuthScreens::registerEndsOnVerificationWithEncodedAddress()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.harness.server.setResponse(QStringLiteral("/auth/register"), Response::json(R"({"id":"u-9"})", 201));
    app.router().push(QStringLiteral("/register"));
    auto *registration = app.page<RegisterScreen>();
    QVERIFY(registration);

    // Enter walks through the fields and submits from the confirmation.
    registration->nameField()->lineEdit()->setFocus();
    // insert() puts the accented name in as one edit, without simulating key presses. The spaces
    // around it are there for the trimming check below.
    registration->nameField()->lineEdit()->insert(QStringLiteral("  Kovács Anna "));
    QTest::keyClick(registration->nameField()->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), registration->emailField()->lineEdit());
    QTest::keyClicks(registration->emailField()->lineEdit(), QStringLiteral(" anna+test@example.com  "));
    QTest::keyClick(registration->emailField()->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), registration->passwordField()->lineEdit());
    // The outer spaces belong to the password, so the confirmation below must repeat them exactly.
    QTest::keyClicks(registration->passwordField()->lineEdit(), QStringLiteral(" Secret 12 "));
    QTest::keyClick(registration->passwordField()->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), registration->confirmField()->lineEdit());
    QTest::keyClicks(registration->confirmField()->lineEdit(), QStringLiteral(" Secret 12 "));
    QTest::keyClick(registration->confirmField()->lineEdit(), Qt::Key_Return);

    // The plus sign must travel as %2B, because a bare + in a query can be read as a space. The @
    // becomes %40.
    QTRY_COMPARE(app.router().location(), QStringLiteral("/verify-email?email=anna%2Btest%40example.com"));
    QCOMPARE(app.router().stack().size(), 1);
    auto *verify = app.page<VerifyEmailScreen>();
    QVERIFY(verify);
    // The notice shows the decoded address, so encoding and decoding must cancel out: %2B is a
    // plus sign again.
    QCOMPARE(verify->notice()->text(), QStringLiteral("anna+test@example.com"));

    const auto requests = app.harness.server.requestsTo(QStringLiteral("/auth/register"));
    QCOMPARE(requests.size(), 1);
    const Json body = bodyOf(requests[0]);
    QCOMPARE(member(body, "email"), QStringLiteral("anna+test@example.com"));
    QCOMPARE(member(body, "full_name"), QStringLiteral("Kovács Anna"));
    QCOMPARE(member(body, "password"), QStringLiteral(" Secret 12 "));
    // Searches the raw body, so the confirmation is caught under any member name that contains
    // "confirm".
    QVERIFY(!QString::fromUtf8(requests[0].body).contains(QLatin1String("confirm")));
    // Registration signs nobody in.
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);
}

void TestAuthScreens::registerRefusedKeepsTheForm()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    // The account conflict is answered with 409, and its message must reach the bar word for word.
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
    QTRY_VERIFY(!registration->isBusy());
    QCOMPARE(app.router().location(), QStringLiteral("/register"));
    // The confirmation is checked because it is never sent: its text survives only if the form
    // itself is left alone.
    QCOMPARE(registration->confirmField()->text(), QStringLiteral("Password1"));
}

void TestAuthScreens::verifyWithoutAddressShowsFallback()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().go(QStringLiteral("/verify-email"));
    auto *verify = app.page<VerifyEmailScreen>();
    QVERIFY(verify);
    // With no address in the query, the notice falls back to a translated text instead of staying
    // empty.
    QCOMPARE(verify->notice()->text(), t("verify.emailFallback"));
    QCOMPARE(verify->shell()->titleLabel()->text(), t("verify.title"));

    app.router().go(QStringLiteral("/verify-email?email=a%40b.hu"));
    // The page is fetched again, since the second go() may have put a new screen in place of the
    // old one.
    verify = app.page<VerifyEmailScreen>();
    QCOMPARE(verify->notice()->text(), QStringLiteral("a@b.hu"));
}

void TestAuthScreens::verifyResendShowsOneBarAndSendsNothing()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().go(QStringLiteral("/verify-email?email=a%40b.hu"));
    auto *verify = app.page<VerifyEmailScreen>();
    // Taken as a baseline because requests may already have been made on the way to this screen.
    // Comparing totals also covers paths the test does not know about.
    const auto before = app.harness.server.requests().size();

    QTest::mouseClick(verify->resendButton(), Qt::LeftButton);
    // The second press follows at once, so the bar must be replaced and not queued behind the
    // first.
    QTest::mouseClick(verify->resendButton(), Qt::LeftButton);
    MessageBarHost *bars = verify->shell()->messageBars();
    QTRY_COMPARE(bars->currentText(), t("verify.resent"));
    QVERIFY(bars->queued().isEmpty());
    QCOMPARE(visibleBars(verify->shell()), 1);
    QTest::qWait(50);
    QCOMPARE(app.harness.server.requests().size(), before);
}

void TestAuthScreens::verifyContinueGoesToLogin()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    // Pushed on top of the login screen, so the stack size of 1 below shows that the button clears
    // the stack instead of adding to it.
    app.router().push(QStringLiteral("/verify-email?email=a%40b.hu"));
    auto *verify = app.page<VerifyEmailScreen>();
    QTest::mouseClick(verify->continueButton(), Qt::LeftButton);
    QCOMPARE(app.router().stack().size(), 1);
    QVERIFY(app.page<LoginScreen>());
}

void TestAuthScreens::forgotSendsTrimmedAddressAndConfirms()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.harness.server.setResponse(QStringLiteral("/auth/forgot-password"), Response::json(R"({"ok":true})"));
    app.router().push(QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    QVERIFY(forgot);
    // The texts before sending are checked too, so that the change to the "sent" texts below is a
    // real change.
    QCOMPARE(forgot->shell()->titleLabel()->text(), t("forgot.title"));
    QCOMPARE(forgot->shell()->subtitleLabel()->text(), t("forgot.subtitle"));

    forgot->emailField()->lineEdit()->setFocus();
    QTest::keyClicks(forgot->emailField()->lineEdit(), QStringLiteral("  anna@example.com "));
    QTest::keyClick(forgot->emailField()->lineEdit(), Qt::Key_Return);

    // The screen stays the same object and switches to its confirmation, so the pointer fetched
    // above remains valid.
    QTRY_VERIFY(forgot->isSent());
    QVERIFY(!forgot->isBusy());
    QCOMPARE(forgot->shell()->titleLabel()->text(), t("forgot.sentTitle"));
    QCOMPARE(forgot->shell()->subtitleLabel()->text(), t("forgot.sentSubtitle"));
    QVERIFY(forgot->notice());
    // The confirmation shows the trimmed address, the same form that is sent to the server.
    QCOMPARE(forgot->notice()->text(), QStringLiteral("anna@example.com"));
    QCOMPARE(forgot->backButton()->text(), t("auth.loginBack"));
    const auto requests = app.harness.server.requestsTo(QStringLiteral("/auth/forgot-password"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(member(bodyOf(requests[0]), "email"), QStringLiteral("anna@example.com"));
    // The auth state is not touched.
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);

    QTest::mouseClick(forgot->backButton(), Qt::LeftButton);
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
    QCOMPARE(app.router().stack().size(), 1);
}

void TestAuthScreens::forgotFailureKeepsTheForm()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.harness.server.setResponse(QStringLiteral("/auth/forgot-password"),
                                   Response::json(R"({"message":"Túl sok kérés."})", 429));
    app.router().push(QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    forgot->emailField()->setText(QStringLiteral("anna@example.com"));
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);

    QTRY_COMPARE(forgot->shell()->messageBars()->currentText(), QStringLiteral("Túl sok kérés."));
    QTRY_VERIFY(!forgot->isBusy());
    // A refusal must not lead to the confirmation; the title check below proves the same from the
    // user's side.
    QVERIFY(!forgot->isSent());
    QCOMPARE(forgot->emailField()->text(), QStringLiteral("anna@example.com"));
    QCOMPARE(forgot->shell()->titleLabel()->text(), t("forgot.title"));

    // It can be sent again.
    app.harness.server.setResponse(QStringLiteral("/auth/forgot-password"), Response::json("{}"));
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    QTRY_VERIFY(forgot->isSent());
    // One refused and one accepted request; the retry must reach the server again.
    QCOMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/forgot-password")).size(), 2);
}

void TestAuthScreens::forgotInvalidAddressSendsNothing()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().push(QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    // The field is still empty here, which gives the "required" error. The second attempt below
    // fills it and must give "invalid" instead.
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    QCOMPARE(errorOf(forgot->emailField()), t("validators.emailRequired"));
    // The address is complete except that its domain has an accented letter, which the validator
    // refuses.
    forgot->emailField()->setText(QStringLiteral("anna@példa.hu"));
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    QCOMPARE(errorOf(forgot->emailField()), t("validators.emailInvalid"));
    QTest::qWait(50);
    QVERIFY(app.harness.server.requestsTo(QStringLiteral("/auth/forgot-password")).isEmpty());
    QVERIFY(!forgot->isSent());
}

void TestAuthScreens::textsFollowTheLanguage()
{
    SignedOutApp app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    auto *login = app.page<LoginScreen>();
    QCOMPARE(app.app->resolvedLocale().language(), QLocale::English);
    // Kept for later, to prove that the title really changes and does not merely match a lookup.
    const QString english = login->shell()->titleLabel()->text();
    login->emailField()->setText(QStringLiteral("typed@merovane.test"));

    // Runs the event loop until the coroutine has finished, so the new locale is set before the
    // checks go on.
    QCoro::waitFor(app.harness.container().read(localeControllerProvider).setLocale(QLocale(QStringLiteral("hu"))));
    QTRY_COMPARE(app.app->resolvedLocale().language(), QLocale::Hungarian);
    // The same screen, retranslated, with what was typed.
    QCOMPARE(app.page<LoginScreen>(), login);
    QVERIFY(login->shell()->titleLabel()->text() != english);
    // t() now resolves in Hungarian, so these comparisons fail if a widget still holds its English
    // text.
    QCOMPARE(login->shell()->titleLabel()->text(), t("auth.loginTitle"));
    QCOMPARE(login->submitButton()->text(), t("auth.login"));
    QCOMPARE(login->emailField()->text(), QStringLiteral("typed@merovane.test"));
    QCOMPARE(app.app->windowTitle(), t("app.title"));
}

// Provides main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAuthScreens)
#include "tst_auth_screens.moc"
