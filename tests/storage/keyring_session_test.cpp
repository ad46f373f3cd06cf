// A keyring that asks, as a person meets it: the program's own start-up and window, its native
// plug-ins (the real secure store over QtKeychain and libsecret), the development server, and a
// Secret Service whose prompt waits until the test answers it as the person would
// (test_secret_service.py). Runs only inside run_with_keyring.sh --scripted.
//
// For each case (the prompt comes at start, or at sign-in; the person cancels it, or creates or
// unlocks the keyring): what the window shows while the prompt waits, how many prompts the run
// shows, the message after a sign-in that was not saved, that the run's requests carry its token,
// and what the next start finds.

#include "crm_app.h"
#include "main.h"
#include "native_plugins.h"
#include "splash_screen.h"

#include "core/animation/animation.h"
#include "core/device/device_info_service.h"
#include "core/localization/localization_scope.h"
#include "core/network/api_client.h"
#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"
#include "core/ui/loading_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/auth_text_field.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/home/presentation/home_screen.h"
#include "features/profile/application/avatar_controller.h"
#include "support/await_task.h"
#include "support/devserver_process.h"
#include "support/test_secret_service.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using Keyring = TestSecretService::Keyring;
using Prompts = TestSecretService::Prompts;

namespace {

// The public IP lookup goes to the release origins, which a test must not reach: their requests
// meet a closed port at once, as on a machine without network. The development server is direct.
class LoopbackOnly : public QNetworkProxyFactory {
public:
    explicit LoopbackOnly(quint16 closedPort) : _closed(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), closedPort) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (query.peerHostName() == QLatin1String("127.0.0.1"))
            return {QNetworkProxy::NoProxy};
        return {_closed};
    }

private:
    QNetworkProxy _closed;
};

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();  // closed again when the probe goes
}

enum class When { atStart, atSignIn };

} // namespace

Q_DECLARE_METATYPE(When)

class KeyringSessionTest : public QObject {
    Q_OBJECT

private:
    TestSecretService service;
    DevServerProcess server;

    // One run of the program in this process: the native plug-ins, the start-up into `window`,
    // the API client pointed at the development server.
    QCoro::Task<> startRun(QMainWindow *window)
    {
        plugins::reset();
        registerNativePlugins();
        const QString origin = server.origin();
        return merovane::startUp(window, [origin](ProviderContainer &container) {
            container.overrideWithValue(apiClientProvider,
                                        createApiClient(container.readShared(tokenStorageProvider),
                                                        container.read(deviceInfoProvider), origin, 15s, 15s));
        });
    }

    static CrmApp *rootOf(QMainWindow &window) { return qobject_cast<CrmApp *>(window.centralWidget()); }
    static ProviderContainer &registryOf(QMainWindow &window)
    {
        return *window.findChild<ProviderContainer *>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Waits until the store has answered the avatar's read, the last one the start makes.
    static bool storeSettled(QMainWindow &window)
    {
        const auto &avatar = registryOf(window).read(avatarControllerProvider);
        return QTest::qWaitFor([&] { return !avatar.state().isLoading(); }, 20000);
    }

    static void signIn(LoginScreen *login)
    {
        login->emailField()->setText(QStringLiteral("demo@merovane.test"));
        login->passwordField()->setText(QStringLiteral("Demo1234!"));
        login->passwordField()->lineEdit()->setFocus();
        QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("HOME").contains(QLatin1String("merovane-keyring.")),
                 "run through tests/storage/run_with_keyring.sh --scripted under dbus-run-session");
        Animation::setEnabled(false);
        QVERIFY2(service.start(Keyring::none, Prompts::hold), qPrintable(service.error()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnly(closedPort()));
    }

    void cleanupTestCase()
    {
        plugins::reset();
        server.stop();
    }

    void aKeyringThatAsks_data()
    {
        QTest::addColumn<When>("when");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("nextStartSignedIn");
        QTest::addColumn<int>("nextStartPrompts");

        // Cancelled: nothing was stored, and the next start asks again (to create the keyring, or
        // to unlock it) before it shows the login screen.
        QTest::newRow("at start, cancelled") << When::atStart << true << false << 1;
        QTest::newRow("at start, created") << When::atStart << false << true << 0;
        QTest::newRow("at sign-in, cancelled") << When::atSignIn << true << false << 1;
        QTest::newRow("at sign-in, unlocked") << When::atSignIn << false << true << 0;
    }

    void aKeyringThatAsks()
    {
        QFETCH(When, when);
        QFETCH(bool, cancelled);
        QFETCH(bool, nextStartSignedIn);
        QFETCH(int, nextStartPrompts);
        // At start: a first run on a desktop with no keyring yet; at sign-in: an open keyring that
        // the desktop locks while the program runs.
        QVERIFY(service.reset(when == When::atStart ? Keyring::none : Keyring::unlocked, Prompts::hold));
        server.forgetRecords();

        auto window = std::make_unique<QMainWindow>();
        window->resize(900, 700);
        window->show();
        auto run = startRun(window.get());
        if (when == When::atStart) {
            // Creating the device identifier asks for a new keyring; the splash shows meanwhile.
            QTRY_COMPARE_WITH_TIMEOUT(service.waiting(), 1, 20000);
            auto *splash = qobject_cast<SplashScreen *>(window->centralWidget());
            QVERIFY2(splash, "the window shows no splash while the prompt waits");
            QVERIFY(splash->isVisible());
            QCOMPARE(splash->opacity(), 1.0);
            QVERIFY(service.answer(cancelled));
        }
        QTRY_VERIFY_WITH_TIMEOUT(rootOf(*window) && qobject_cast<LoginScreen *>(rootOf(*window)->currentPage()), 20000);
        awaitTask(std::move(run), 20s).get();
        auto *login = qobject_cast<LoginScreen *>(rootOf(*window)->currentPage());

        if (when == When::atSignIn)
            service.lock();
        signIn(login);
        if (when == When::atSignIn) {
            // Storing the token asks to unlock; the login screen stays, busy.
            QTRY_COMPARE_WITH_TIMEOUT(service.waiting(), 1, 20000);
            QCOMPARE(rootOf(*window)->currentPage(), login);
            QVERIFY(login->isBusy());
            QVERIFY(login->submitButton()->isLoading());
            QVERIFY(service.answer(cancelled));
        }
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomeScreen *>(rootOf(*window)->currentPage()), 20000);

        // One question in the run, however many entries the sign-in wrote.
        QCOMPARE(service.prompts(), 1);
        // Said once, when the sign-in could not be saved.
        MessageBarHost *bars = MessageBarHost::of(rootOf(*window));
        QCOMPARE(bars->currentText(),
                 cancelled ? currentLocalizations().t(QStringLiteral("auth.signInNotSaved")) : QString());
        QVERIFY(bars->queued().isEmpty());
        // The run's requests carry its token: the session check after the sign-in and a later
        // request of the session.
        ProviderContainer &registry = registryOf(*window);
        QVERIFY_OK(awaitTask(registry.read(authRepositoryProvider).me(), 20s));
        QStringList afterSignIn;
        bool signedIn = false;
        for (const Json &record : server.records()) {
            const QString path = QString::fromStdString(record.value("path", std::string()));
            if (signedIn)
                afterSignIn << path + (record["headers"].contains("Authorization") ? QString() : QStringLiteral(" (no token)"));
            signedIn = signedIn || path == QLatin1String("/auth/login");
        }
        QVERIFY(afterSignIn.filter(QStringLiteral("/auth/autologin")).size() >= 2);
        QVERIFY2(afterSignIn.filter(QStringLiteral("(no token)")).isEmpty(), qPrintable(afterSignIn.join(QStringLiteral(", "))));
        QCOMPARE(service.keys().contains(QStringLiteral("access_token")), !cancelled);

        // Nothing of the session landed anywhere else on the way.
        const auto token = awaitTask(registry.read(tokenStorageProvider).readAccessToken(), 20s).get();
        QVERIFY(token && !token->isEmpty());
        QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(token->toUtf8()), qPrintable(file.fileName()));
        }
        QVERIFY(storeSettled(*window));
        window.reset();

        // The next start: the person says yes if asked.
        service.setPrompts(Prompts::complete);
        window = std::make_unique<QMainWindow>();
        window->show();
        awaitTask(startRun(window.get()), 20s).get();
        QTRY_VERIFY_WITH_TIMEOUT(rootOf(*window)->currentPage()
                                     && !qobject_cast<SplashScreen *>(rootOf(*window)->currentPage()),
                                 20000);
        QCOMPARE(qobject_cast<HomeScreen *>(rootOf(*window)->currentPage()) != nullptr, nextStartSignedIn);
        QCOMPARE(qobject_cast<LoginScreen *>(rootOf(*window)->currentPage()) != nullptr, !nextStartSignedIn);
        QVERIFY(storeSettled(*window));
        QCOMPARE(service.prompts(), 1 + nextStartPrompts);
    }
};

QTEST_MAIN(KeyringSessionTest)
#include "keyring_session_test.moc"
