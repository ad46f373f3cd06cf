// The edit sheets and the two-factor dialogs in the whole window against the development server
// over loopback HTTP, as a user goes through them: two-factor on (the code computed from the
// secret on screen), the recovery codes, off again with a fresh code; a new name that the home
// greeting follows; an e-mail change whose confirmation link lands in the server's log; a new
// password that the next sign-in takes.

#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/platform/plugins.h"
#include "core/router/app_router.h"
#include "core/theme/theme_mode_controller.h"
#include "core/animation/animation.h"
#include "core/ui/label.h"
#include "core/ui/text_field.h"
#include "crm_app.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/profile_sheets.h"
#include "features/profile/presentation/components/two_factor_disable_dialog.h"
#include "features/profile/presentation/components/two_factor_setup_dialog.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/totp.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUuid>
#include <QtTest>

namespace {

// The account registered in init() gets this password, and logHoldsAny() later searches the
// client's log for it.
const QString kPassword = QStringLiteral("Kezdo-Jelszo1");

QString newAddress()
{
    return QStringLiteral("lap-%1@example.hu").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Everything the client writes to Qt's log while a test runs, debug level included.
QStringList g_clientLog;
// Set by initTestCase() to whatever handler was in place, so that captured messages still reach
// the normal test output.
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The bare message text is kept, without the type or the context, and then handed on.
    g_clientLog.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Whether any line of the client's log holds one of `secrets`.
bool logHoldsAny(const QStringList &secrets)
{
    // This is a plain substring search. Empty secrets are skipped because every string contains
    // the empty string, so one of them would turn any logged line into a hit.
    for (const QString &line : g_clientLog)
        for (const QString &secret : secrets)
            if (!secret.isEmpty() && line.contains(secret))
                return true;
    return false;
}

// The search goes through all descendants of root and gives null when no child has both the name
// and the type T. That null lets it serve as the condition of a QTRY_VERIFY while a dialog is
// still loading.
template<typename T = QWidget>
T *named(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

} // namespace

// One server process serves all the tests, while each test gets its own account, registry and
// window from init(). The tests start signed in on the profile page, drive the widgets by object
// name, await the task the sheet or dialog returned, and then compare what the controllers, the
// server and the log hold.
class TestProfileEditIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void twoFactorOnAndOff();
    void newNameReachesTheHomeGreeting();
    void emailChangeLeavesALinkInTheLog();
    void newPasswordSignsIn();

private:
    // The reference belongs to the current _registry, which init() builds and cleanup() destroys,
    // so it must not be kept from one test to the next.
    ProviderContainer &container() { return _registry->container(); }
    ProfileController &profile() { return container().read(profileControllerProvider); }
    // The user the profile holds, or an empty one while it holds none.
    User profileUser()
    {
        // The user is copied out, so the caller's value doesn't change when the controller's state
        // does.
        const User *user = profile().state().valueOrNull();
        return user ? *user : User();
    }
    AuthController &auth() { return container().read(authControllerProvider); }
    // The window, signed in as the test's account, on the profile page.
    void openSignedIn();

    DevServerProcess _server;
    QString _address;
    // Declared before _app so that it is destroyed after it: the window is built on this
    // registry's container. cleanup() keeps the same order explicitly.
    std::unique_ptr<ApiTestRegistry> _registry;
    std::unique_ptr<CrmApp> _app;
};

void TestProfileEditIntegration::initTestCase()
{
    // Switched off for the whole process, so that the timeouts below are spent on requests and not
    // on transitions.
    Animation::setEnabled(false);
    g_previousHandler = qInstallMessageHandler(captureMessage);
    // When this fails, Qt Test runs none of the test functions, so they can rely on a running
    // server.
    QVERIFY2(_server.start(), qPrintable(_server.error()));
    // Runs the event loop until the languages are loaded, before any window is built.
    QCoro::waitFor(AppLocalizations::loadSupportedLanguages());
}

void TestProfileEditIntegration::init()
{
    // Cleared before the sign-in, so the checks at the end of a test cover its own sign-in too but
    // nothing from the test before.
    g_clientLog.clear();
    _address = newAddress();
    // Registration goes through a throwaway registry, which leaves the store of the registry under
    // test without a session.
    ApiTestRegistry anonymous(_server.origin());
    QVERIFY_OK(awaitTask(anonymous.container().read(authRepositoryProvider)
                             .registerAccount(_address, QStringLiteral("Lap Teszt"), kPassword)));
    _registry = std::make_unique<ApiTestRegistry>(_server.origin());
    // The preferences live in the same store as the session, as at start-up.
    container().overrideWithValue(localeStorageProvider, _registry->storage);
    container().overrideWithValue(themeStorageProvider, _registry->storage);
    // Fixes the language before the window is built, so the interface doesn't depend on the
    // machine's locale.
    _registry->store->values.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
    plugins::registerSecureStore(_registry->store);
    // A failed check in there returns only from openSignedIn(). It is the last call here, and Qt
    // Test skips the test function once init() has failed, so nothing runs on a half-opened
    // window.
    openSignedIn();
}

void TestProfileEditIntegration::openSignedIn()
{
    _app = std::make_unique<CrmApp>(container());
    _app->resize(1000, 860);
    _app->show();
    QApplication::setActiveWindow(_app.get());
    // Without an active window QApplication::focusWidget() is null, and the focus check in
    // twoFactorOnAndOff() could not pass.
    QVERIFY(QTest::qWaitForWindowActive(_app.get()));
    // The store holds no session, so start-up ends as unauthenticated. Waiting for that keeps
    // login() from overlapping with the start-up work.
    QTRY_VERIFY_WITH_TIMEOUT(auth().state().status() == AuthStatus::unauthenticated, 10000);
    QVERIFY_OK(awaitTask(auth().login(_address, kPassword)));
    QTRY_COMPARE(_app->router().location(), QStringLiteral("/"));
    // Pushed on top of the home page rather than replacing it, so that a later pop() leads back to
    // "/".
    _app->router().push(QStringLiteral("/profile"));
    QTRY_COMPARE(_app->router().location(), QStringLiteral("/profile"));
}

void TestProfileEditIntegration::cleanup()
{
    // The window goes first because it uses the container, then the registry that owns the
    // container, and last the plugin registration made from the registry's store.
    _app.reset();
    _registry.reset();
    plugins::reset();
}

void TestProfileEditIntegration::cleanupTestCase()
{
    _server.stop();
}

void TestProfileEditIntegration::twoFactorOnAndOff()
{
    QWidget *window = _app.get();
    // The task finishes only when the dialog closes, so it is held here and awaited after the test
    // has worked through the dialog.
    auto setup = showTwoFactorSetupDialog(window, container());
    QTRY_VERIFY_WITH_TIMEOUT(named(window, QStringLiteral("CodeField")), 10000);
    // What an authenticator app would do with the key shown.
    const QString secret = named<QTextEdit>(window, QStringLiteral("SecretKey"))->toPlainText();
    // Proves that the text on screen is usable base32 before a code is computed from it.
    QVERIFY(!totp::base32Decode(secret).isEmpty());
    auto *code = named<TextField>(window, QStringLiteral("CodeField"));
    // The dialog has to put the focus in the code field by itself, as nothing here clicks on it.
    QCOMPARE(QApplication::focusWidget(), code->lineEdit());
    QTest::keyClicks(code->lineEdit(), totp::codeNow(secret));
    QTest::mouseClick(named(window, QStringLiteral("SubmitButton")), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(named(window, QStringLiteral("RecoveryCodesView")), 10000);
    QStringList codes;
    // Each label under RecoveryCodes counts as one code, so a caption placed in that widget would
    // be taken for a code as well.
    for (QLabel *label : named(window, QStringLiteral("RecoveryCodes"))->findChildren<QLabel *>())
        codes << label->text();
    QVERIFY(codes.size() >= 3);
    // A null QString equals an empty one, so this also catches labels with empty text.
    QVERIFY(!codes.contains(QString()));
    QTest::mouseClick(named(window, QStringLiteral("DoneButton")), Qt::LeftButton);
    const auto on = awaitTask(std::move(setup));
    QVERIFY_OK(on);
    // There are two layers: the task succeeded, and the dialog's answer is true. An empty optional
    // would not compare equal to true.
    QCOMPARE(*on, std::optional<bool>(true));
    // The switch reads on: in the profile, for the signed-in user, and on the server.
    QVERIFY(profileUser().twoFactorEnabled);
    QVERIFY(auth().state().user()->twoFactorEnabled);
    QVERIFY(awaitTask(container().read(authRepositoryProvider).me())->twoFactorEnabled);

    auto disable = showTwoFactorDisableDialog(window, container());
    // Looked up again, since the old pointer leads into the setup dialog. No wait is needed here:
    // this field is there as soon as the dialog is shown.
    code = named<TextField>(window, QStringLiteral("CodeField"));
    QVERIFY(code);
    QTest::keyClicks(code->lineEdit(), totp::codeNow(secret));
    QTest::mouseClick(named(window, QStringLiteral("SubmitButton")), Qt::LeftButton);
    const auto off = awaitTask(std::move(disable));
    QVERIFY_OK(off);
    QCOMPARE(*off, std::optional<bool>(true));
    QVERIFY(!profileUser().twoFactorEnabled);
    // Asks the server itself, so a switch that changed only on the client would be noticed.
    QVERIFY(!awaitTask(container().read(authRepositoryProvider).me())->twoFactorEnabled);
    // Neither the secret nor a code reached the client's log.
    QVERIFY(!logHoldsAny(QStringList{secret} + codes));
}

void TestProfileEditIntegration::newNameReachesTheHomeGreeting()
{
    QWidget *window = _app.get();
    auto sheet = showEditNameSheet(window, container(), auth().state().user()->fullName);
    auto *name = named<AuthTextField>(window, QStringLiteral("NameField"));
    // The sheet starts from the name passed to it, which is the one given at registration.
    QCOMPARE(name->text(), QStringLiteral("Lap Teszt"));
    // Selected so that typing replaces the old name instead of adding to it.
    name->lineEdit()->selectAll();
    // The spaces around the name are deliberate: "  Átnevezett Anna " has to arrive as "Átnevezett
    // Anna" in the profile.
    QTest::keyClicks(name->lineEdit(), QStringLiteral("  Átnevezett Anna "));
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    const auto outcome = awaitTask(std::move(sheet));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
    QCOMPARE(profileUser().fullName, QStringLiteral("Átnevezett Anna"));

    _app->router().pop();
    // The page is awaited first, so the cast on the next line can't give null. The greeting then
    // gets a wait of its own, as it may follow later.
    QTRY_VERIFY(qobject_cast<HomeScreen *>(_app->currentPage()));
    auto *home = qobject_cast<HomeScreen *>(_app->currentPage());
    QTRY_VERIFY(home->greeting()->text().contains(QStringLiteral("Átnevezett Anna")));
}

void TestProfileEditIntegration::emailChangeLeavesALinkInTheLog()
{
    QWidget *window = _app.get();
    auto sheet = showChangeEmailSheet(window, container(), _address);
    const QString next = newAddress();
    // The leading space must be gone by the time the server logs the address, because the pattern
    // below allows exactly one space after "to".
    named<AuthTextField>(window, QStringLiteral("NewEmailField"))->setText(QStringLiteral(" ") + next);
    auto *password = named<AuthTextField>(window, QStringLiteral("CurrentPasswordField"));
    password->setText(kPassword);
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    const auto outcome = awaitTask(std::move(sheet));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
    // The address shown stays until the link is opened.
    QTRY_VERIFY(profile().state().hasValue());
    // profileUser() gives an empty user while the profile holds no value, hence the wait before
    // this comparison.
    QCOMPARE(profileUser().email, _address);
    // Both addresses are escaped, since their dots would otherwise match any character.
    const QRegularExpression link(QStringLiteral("e-mail change requested for ") + QRegularExpression::escape(_address)
                                  + QStringLiteral(" to ") + QRegularExpression::escape(next)
                                  + QStringLiteral("; confirmation link: \\S+/auth/confirm-email\\?token=\\S+"));
    // The log comes from another process and can lag behind the HTTP answer, so the match is
    // retried. On failure the last 600 characters are printed.
    QTRY_VERIFY2(link.match(_server.log()).hasMatch(), qPrintable(_server.log().right(600)));
    QVERIFY(!logHoldsAny({kPassword}));
}

void TestProfileEditIntegration::newPasswordSignsIn()
{
    QWidget *window = _app.get();
    auto sheet = showChangePasswordSheet(window, container());
    const QString fresh = QStringLiteral("Uj-Jelszo-2024");
    named<AuthTextField>(window, QStringLiteral("CurrentPasswordField"))->setText(kPassword);
    named<AuthTextField>(window, QStringLiteral("NewPasswordField"))->setText(fresh);
    auto *confirm = named<AuthTextField>(window, QStringLiteral("ConfirmPasswordField"));
    confirm->setText(fresh);
    QTest::mouseClick(named(window, QStringLiteral("SubmitButton")), Qt::LeftButton);
    const auto outcome = awaitTask(std::move(sheet));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));

    // Signed out, then in again through the login screen with the new password.
    QVERIFY_OK(awaitTask(auth().logout()));
    // Signing out has to bring up the login screen without any navigation from the test.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen *>(_app->currentPage()), 10000);
    auto *login = qobject_cast<LoginScreen *>(_app->currentPage());
    login->emailField()->setText(_address);
    login->passwordField()->setText(fresh);
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // Reaching "/" shows that the new password was accepted, as the location changes only after
    // the sign-in.
    QTRY_COMPARE_WITH_TIMEOUT(_app->router().location(), QStringLiteral("/"), 10000);
    QCOMPARE(auth().state().status(), AuthStatus::authenticated);
    // The old password no longer works.
    ApiTestRegistry other(_server.origin());
    // Tried from a separate registry, so the refused sign-in can't disturb the window's session.
    QVERIFY(!awaitTask(other.container().read(authRepositoryProvider).login(_address, kPassword)).ok());
    QVERIFY(!logHoldsAny({kPassword, fresh}));
}

// The tests need widgets, so this main creates a QApplication. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestProfileEditIntegration)
#include "tst_profile_edit_integration.moc"
