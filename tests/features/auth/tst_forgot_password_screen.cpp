/*
 * Drives the password recovery screen inside a running app window whose server gives scripted
 * answers. Each test waits for the signed-out state, pushes the route, acts on the form through
 * real key and mouse events, and then compares what the screen shows with what the client sent. A
 * reply has to be scripted before the press that triggers the request. The sent and unsent states
 * share one screen object, so the same pointer is used before and after the answer.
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

// Password recovery: the request, its confirmation and its failures.
class TestForgotPasswordScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void forgotSendsTrimmedAddressAndConfirms();
    void forgotFailureKeepsTheForm();
    void forgotInvalidAddressSendsNothing();
};

void TestForgotPasswordScreen::initTestCase()
{
    // The switch is process-wide, so setting it once before the first test covers the rest.
    Animation::setEnabled(false);
}

void TestForgotPasswordScreen::forgotSendsTrimmedAddressAndConfirms()
{
    AppWindow app;
    // The route is pushed only once the start-up session check has settled, so a later status
    // change cannot move the router during the test.
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.harness.server.setResponse(QStringLiteral("/auth/forgot-password"), Response::json(R"({"ok":true})"));
    app.router().push(QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    QVERIFY(forgot);
    QCOMPARE(forgot->shell()->titleLabel()->text(), t("forgot.title"));
    QCOMPARE(forgot->shell()->subtitleLabel()->text(), t("forgot.subtitle"));

    forgot->emailField()->lineEdit()->setFocus();
    // The spaces around the address are typed on purpose: the notice and the request body below
    // must both hold it without them.
    QTest::keyClicks(forgot->emailField()->lineEdit(), QStringLiteral("  anna@example.com "));
    QTest::keyClick(forgot->emailField()->lineEdit(), Qt::Key_Return);

    // The answer arrives through the event loop, so the sent state is awaited; the checks after it
    // can then read the screen at once.
    QTRY_VERIFY(forgot->isSent());
    QVERIFY(!forgot->isBusy());
    QCOMPARE(forgot->shell()->titleLabel()->text(), t("forgot.sentTitle"));
    QCOMPARE(forgot->shell()->subtitleLabel()->text(), t("forgot.sentSubtitle"));
    QVERIFY(forgot->notice());
    QCOMPARE(forgot->notice()->text(), QStringLiteral("anna@example.com"));
    QCOMPARE(forgot->backButton()->text(), t("auth.loginBack"));
    const auto requests = app.harness.server.requestsTo(QStringLiteral("/auth/forgot-password"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(member(bodyOf(requests[0]), "email"), QStringLiteral("anna@example.com"));
    // The auth state is not touched.
    QCOMPARE(app.harness.auth().state().status(), AuthStatus::unauthenticated);

    QTest::mouseClick(forgot->backButton(), Qt::LeftButton);
    // Going back leaves a single entry in the stack, so the recovery screen does not remain
    // underneath the login screen.
    QCOMPARE(app.router().location(), QStringLiteral("/login"));
    QCOMPARE(app.router().stack().size(), 1);
}

void TestForgotPasswordScreen::forgotFailureKeepsTheForm()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.harness.server.setResponse(QStringLiteral("/auth/forgot-password"),
                                   Response::json(R"({"message":"Túl sok kérés."})", 429));
    app.router().push(QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    forgot->emailField()->setText(QStringLiteral("anna@example.com"));
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);

    // The bar shows the message from the 429 body word for word, not a translated text of the
    // client's own.
    QTRY_COMPARE(forgot->shell()->messageBars()->currentText(), QStringLiteral("Túl sok kérés."));
    QTRY_VERIFY(!forgot->isBusy());
    QVERIFY(!forgot->isSent());
    QCOMPARE(forgot->emailField()->text(), QStringLiteral("anna@example.com"));
    QCOMPARE(forgot->shell()->titleLabel()->text(), t("forgot.title"));

    // It can be sent again.
    app.harness.server.setResponse(QStringLiteral("/auth/forgot-password"), Response::json("{}"));
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    QTRY_VERIFY(forgot->isSent());
    // The server's log covers the whole test: one refused request plus one accepted makes two. A
    // count of one would mean the second press was swallowed after the failure.
    QCOMPARE(app.harness.server.requestsTo(QStringLiteral("/auth/forgot-password")).size(), 2);
}

void TestForgotPasswordScreen::forgotInvalidAddressSendsNothing()
{
    AppWindow app;
    QVERIFY(app.harness.waitForStatus(AuthStatus::unauthenticated));
    app.router().push(QStringLiteral("/forgot-password"));
    auto *forgot = app.page<ForgotPasswordScreen>();
    // The field starts empty, so this press gives the "required" error. The next address is filled
    // in but has a non-ASCII domain, which gives the "invalid" error instead.
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    QCOMPARE(errorOf(forgot->emailField()), t("validators.emailRequired"));
    forgot->emailField()->setText(QStringLiteral("anna@példa.hu"));
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    QCOMPARE(errorOf(forgot->emailField()), t("validators.emailInvalid"));
    // The count can be read without waiting because validation runs inside the click itself, and
    // both error texts have already been checked by then.
    QCOMPARE(app.harness.sent().count(QStringLiteral("/auth/forgot-password")), 0);
    QVERIFY(!forgot->isSent());
}

QTEST_MAIN(TestForgotPasswordScreen)
#include "tst_forgot_password_screen.moc"
