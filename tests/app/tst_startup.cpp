// The start-up sequence with fake plug-ins. The IP echo addresses are build constants, so the
// test sends all traffic to a proxy port where nobody listens: the lookup fails at once, as it
// does on a machine without network.

#include "main.h"

#include "crm_app.h"
#include "splash_screen.h"

#include "core/device/device_info_service.h"
#include "core/localization/app_localizations.h"
#include "core/network/network_info_service.h"
#include "core/platform/asset_bundle.h"
#include "core/platform/plugins.h"
#include "core/state/provider.h"
#include "core/theme/theme_scope.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "support/fake_platform.h"
#include "support/fake_stores.h"
#include "support/gated_store.h"
#include "support/scripted_http_server.h"
#include "support/await_task.h"

#include <QMainWindow>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QtTest>

namespace {

QStringList &debugLines()
{
    static QStringList lines;
    return lines;
}

void recordMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines() << message;
}

QStringList startupFailureLines()
{
    return debugLines().filter(QRegularExpression(QStringLiteral("^Startup info collection failed: ")));
}

QStringList keysOf(const DevicePayload &payload)
{
    QStringList keys;
    for (const auto &entry : payload.entries())
        keys << entry.first;
    return keys;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private:
    QtMessageHandler previousHandler = nullptr;
    std::shared_ptr<MemoryStore> store;

    static ProviderContainer *registryOf(QMainWindow &window)
    {
        return window.findChild<ProviderContainer *>(QString(), Qt::FindDirectChildrenOnly);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), ScriptedHttpServer::closedPort()));
    }

    void init()
    {
        debugLines().clear();
        previousHandler = qInstallMessageHandler(recordMessage);
        store = std::make_shared<MemoryStore>();
        AppLocalizations::setSupportedLanguages({{QStringLiteral("xx"), QStringLiteral("stale")}});
    }

    void cleanup()
    {
        qInstallMessageHandler(previousHandler);
        plugins::reset();
        assets::setOverride({});
    }

    void hasNoUsableDefaults()
    {
        ProviderContainer other;
        try {
            other.read(deviceInfoProvider);
            QFAIL("the device payload has a value");
        } catch (const NotImplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("A deviceInfoProvider-t a main()-ben override-olni kell."));
        }
        try {
            other.read(ipAddressProvider);
            QFAIL("the IP address has a value");
        } catch (const NotImplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Az ipAddressProvider-t a main()-ben override-olni kell."));
        }
        // A failed read leaves nothing behind: the next read fails the same way.
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, other.read(deviceInfoProvider));
        QVERIFY(!other.exists(deviceInfoProvider));
    }

    void fixesTheGatheredValuesInTheRegistry()
    {
        plugins::registerSecureStore(store);
        plugins::registerDeviceInfo(std::make_shared<FakeDeviceInfo>(DeviceFacts{
            QStringLiteral("macos"), QStringLiteral("Mac14,2"), QStringLiteral("macOS"), QStringLiteral("14.4.1")}));
        plugins::registerPackageInfo(
            std::make_shared<FakePackageInfo>(PackageFacts{QStringLiteral("1.2.0"), QStringLiteral("7")}));

        QMainWindow window;
        awaitTask(merovane::startUp(&window)).get();

        // The language list was loaded from the shipped file.
        QCOMPARE(AppLocalizations::supportedLanguages().value(0).first, QStringLiteral("hu"));
        QCOMPARE(AppLocalizations::supportedLanguages().size(), 2);

        ProviderContainer *registry = registryOf(window);
        QVERIFY(registry);
        QVERIFY(window.centralWidget());
        const DevicePayload &payload = registry->read(deviceInfoProvider);
        QCOMPARE(keysOf(payload), (QStringList{QStringLiteral("platform"), QStringLiteral("model"),
                                               QStringLiteral("os_version"), QStringLiteral("app_version"),
                                               QStringLiteral("device_id")}));
        QCOMPARE(payload.value(QStringLiteral("model")), QStringLiteral("Mac14,2"));
        QCOMPARE(payload.value(QStringLiteral("os_version")), QStringLiteral("macOS 14.4.1"));
        QCOMPARE(payload.value(QStringLiteral("app_version")), QStringLiteral("1.2.0+7"));
        QCOMPARE(payload.value(QStringLiteral("device_id")), store->values.value(QStringLiteral("device_id")));
        QCOMPARE(store->values.value(QStringLiteral("device_id")).size(), 32);
        // No network: the lookup's own fall-back, not a failure of the sequence.
        QCOMPARE(registry->read(ipAddressProvider), QStringLiteral("0.0.0.0"));
        QCOMPARE(startupFailureLines(), QStringList());
    }

    void unavailableDeviceFactsStillGiveTheWholePayload()
    {
        plugins::registerSecureStore(store);

        QMainWindow window;
        awaitTask(merovane::startUp(&window)).get();

        ProviderContainer *registry = registryOf(window);
        QVERIFY(registry);
        const DevicePayload &payload = registry->read(deviceInfoProvider);
        QCOMPARE(payload.entries().size(), 5);
        QCOMPARE(payload.value(QStringLiteral("platform")), QStringLiteral("unknown"));
        QCOMPARE(payload.value(QStringLiteral("app_version")), QStringLiteral("unknown"));
        QCOMPARE(payload.value(QStringLiteral("device_id")).value_or(QString()).size(), 32);
        QCOMPARE(startupFailureLines(), QStringList());
    }

    void anUnexpectedFailureKeepsTheDefaults()
    {
        // Without a secure store the gathering cannot even start.
        plugins::registerDeviceInfo(std::make_shared<FakeDeviceInfo>());
        plugins::registerPackageInfo(std::make_shared<FakePackageInfo>());

        QMainWindow window;
        try {
            awaitTask(merovane::startUp(&window)).get();
        } catch (const std::exception &) {
            // The root may itself need the store that is missing here; the registry exists already.
        }

        const QStringList lines = startupFailureLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("secure store")), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(QLatin1Char('\n')), qPrintable(lines.first()));

        ProviderContainer *registry = registryOf(window);
        QVERIFY(registry);
        QVERIFY(registry->read(deviceInfoProvider).isEmpty());
        QCOMPARE(registry->read(ipAddressProvider), QStringLiteral("0.0.0.0"));
    }

    void theSplashShowsWhileTheStoreWaitsOnThePerson()
    {
        // A keyring prompt at start holds the device identifier's read; the window must not be
        // blank meanwhile. The stored theme cannot be read yet, so the system's (light here) holds.
        auto gated = std::make_shared<GatedStore>();
        gated->values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        plugins::registerSecureStore(gated);
        QMainWindow window;
        window.resize(800, 600);
        window.show();
        auto running = merovane::startUp(&window);
        QTRY_COMPARE(gated->asked, QStringList{QStringLiteral("read device_id")});
        QCOMPARE(gated->waiting(), 1);

        QPointer<SplashScreen> splash = qobject_cast<SplashScreen *>(window.centralWidget());
        QVERIFY2(splash, "the window shows no splash while the store waits");
        QTRY_VERIFY(splash->isVisible());
        QVERIFY(!ThemeScope::instance().target().isDark());

        // The gathering goes on; the stored-session check waits in turn. The root takes the same
        // splash for its first page, so its motion is not started again.
        gated->onlyKey = QStringLiteral("access_token");
        gated->releaseNewest();
        QTRY_VERIFY(qobject_cast<CrmApp *>(window.centralWidget()));
        auto *root = qobject_cast<CrmApp *>(window.centralWidget());
        QTRY_VERIFY(root->currentPage());
        QCOMPARE(root->currentPage(), splash.data());
        // Shown again in its new parent by a call Qt queues for a child added to a shown window.
        QTRY_VERIFY(splash->isVisible());

        gated->release();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(root->currentPage()));
        QTRY_VERIFY(!splash);
        QVERIFY(ThemeScope::instance().target().isDark());
        awaitTask(std::move(running)).get();
    }

    void aClosedWindowGetsNoRoot()
    {
        plugins::registerSecureStore(store);
        auto *window = new QMainWindow;
        auto running = merovane::startUp(window);
        delete window;  // before the gathering has finished
        awaitTask(std::move(running)).get();
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
