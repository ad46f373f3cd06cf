// The executable's native plug-ins: which, in which order, and that they answer.

#include "keychain_store.h"
#include "native_plugins.h"

#include "core/platform/plugins.h"
#include "support/await_task.h"

#include <QtTest>

class NativePluginsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { plugins::reset(); }

    void theFourAreRegisteredInOrder()
    {
        QStringList names;
        for (const NativePlugin &plugin : nativePlugins())
            names << plugin.name;
        QCOMPARE(names, (QStringList{QStringLiteral("device information"), QStringLiteral("file selector"),
                                     QStringLiteral("secure store"), QStringLiteral("package information")}));

        registerNativePlugins();
        QVERIFY(std::dynamic_pointer_cast<NativeDeviceInfo>(plugins::deviceInfo()));
        QVERIFY(std::dynamic_pointer_cast<FileDialogSelector>(plugins::fileSelectorPlatform()));
        QVERIFY(std::dynamic_pointer_cast<KeychainStore>(plugins::secureStore()));
        QVERIFY(std::dynamic_pointer_cast<NativePackageInfo>(plugins::packageInfo()));
        // The shared-library side installs these.
        QVERIFY_THROWS_EXCEPTION(PluginUnavailable, plugins::imagePicker());
    }

    void packageAndDeviceFactsAreFilledIn()
    {
        const PackageFacts package = awaitTask(NativePackageInfo().packageFacts()).get();
        QCOMPARE(package.version, QStringLiteral(MEROVANE_VERSION));
        QCOMPARE(package.buildNumber, QStringLiteral(MEROVANE_BUILD_NUMBER));

        const DeviceFacts device = awaitTask(NativeDeviceInfo().deviceFacts()).get();
#ifdef Q_OS_MACOS
        QCOMPARE(device.platform, QStringLiteral("macos"));
#else
        QCOMPARE(device.platform, QStringLiteral("linux"));
#endif
        QVERIFY(!device.osName.isEmpty());
        QVERIFY(!device.osVersion.isEmpty());
    }
};

QTEST_MAIN(NativePluginsTest)
#include "tst_native_plugins.moc"
