// The desktop's settings for less motion, the text size and the light or dark appearance, read
// from a settings portal that this test serves on its own private session bus (a bus that
// activates nothing, so no real portal answers), and from kdeglobals files.

#include "desktop_settings.h"

#include "core/theme/system_appearance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");

using Settings = QMap<QPair<QString, QString>, QVariant>;

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)

// org.freedesktop.portal.Settings as xdg-desktop-portal serves it: Read() answers a variant
// inside a variant, an unknown setting is an error, a change is a SettingChanged signal.
class TestSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit TestSettingsPortal(Settings settings, QString connectionName = QStringLiteral("test-portal"))
        : _settings(std::move(settings)), _connectionName(std::move(connectionName))
    {
    }

    // On a connection of its own, as a separate process would be. Without `ownName` it only
    // serves the object: a program that is not the portal but sends the portal's signal.
    bool serve(bool ownName = true)
    {
        _bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, _connectionName));
        return _bus->registerObject(portalPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
            && (!ownName || _bus->registerService(portalService));
    }

    ~TestSettingsPortal() override
    {
        if (_bus) {
            _bus->unregisterService(portalService);
            _bus->unregisterObject(portalPath);
            QDBusConnection::disconnectFromBus(_connectionName);
        }
    }

    void change(const QString &group, const QString &key, const QVariant &value)
    {
        _settings[{group, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        _bus->send(signal);
        // A call after it: the bus has the signal before anything this test sends next.
        QVERIFY(_bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        const auto it = _settings.constFind({group, key});
        if (it == _settings.cend()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }

private:
    Settings _settings;
    QString _connectionName;
    std::unique_ptr<QDBusConnection> _bus;
};

class DesktopSettingsTest : public QObject {
    Q_OBJECT

    // A call through the bus to the portal and back, with the event loop running: everything the
    // settings sent before it (their reads, their signal subscription) has been handled, and the
    // answers to their reads are delivered.
    static void roundTrip()
    {
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
        read << gnome << QStringLiteral("no-such-setting");
        QCOMPARE(QDBusConnection::sessionBus().call(read, QDBus::BlockWithGui, 20000).errorName(),
                 QStringLiteral("org.freedesktop.portal.Error.NotFound"));
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run this under dbus-run-session");
        // A home without kdeglobals: only the portal speaks.
        QVERIFY(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
    }

    // First of all, as in the program: nothing in this process has handled a D-Bus variant yet.
    // The changes come from whichever connection owns the portal's name, as a desktop's portal
    // sends them; the same signal from any other connection is not the portal's.
    void followsThePortalsOwner_data()
    {
        QTest::addColumn<QString>("portal");
        QTest::newRow("serving before the program subscribes") << QStringLiteral("before");
        QTest::newRow("started after the program subscribed") << QStringLiteral("after");
        QTest::newRow("replaced by a new portal") << QStringLiteral("replaced");
    }

    void followsThePortalsOwner()
    {
        QFETCH(QString, portal);
        const Settings on{{{gnome, QStringLiteral("enable-animations")}, true}};
        auto served = std::make_unique<TestSettingsPortal>(on, QStringLiteral("first-portal"));
        if (portal != QLatin1String("after"))
            QVERIFY(served->serve());
        NativeDesktopSettings desktop(false);
        QSignalSpy changed(&desktop, &DesktopSettingsPlatform::changed);
        if (portal == QLatin1String("after")) {
            QVERIFY(served->serve());
        } else if (portal == QLatin1String("replaced")) {
            roundTrip();
            served = std::make_unique<TestSettingsPortal>(on, QStringLiteral("second-portal"));
            QVERIFY(served->serve());
        }
        roundTrip();

        TestSettingsPortal stranger(on, QStringLiteral("stranger"));
        QVERIFY(stranger.serve(false));
        stranger.change(gnome, QStringLiteral("enable-animations"), false);
        roundTrip();
        QCOMPARE(changed.size(), 0);

        served->change(gnome, QStringLiteral("enable-animations"), false);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 20000);
        QVERIFY(desktop.preferences().reduceMotion);
    }

    // The system's light or dark appearance, where Qt's style hints do not tell it.
    void followsTheSystemAppearance()
    {
#ifndef MEROVANE_APPEARANCE_FROM_PORTAL
        QSKIP("Qt's style hints tell the appearance");
#else
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        const QString colorScheme = QStringLiteral("color-scheme");
        TestSettingsPortal portal({{{appearance, colorScheme}, 1u}});
        QVERIFY(portal.serve());
        SystemAppearance &system = SystemAppearance::instance();
        QTRY_VERIFY_WITH_TIMEOUT(system.isSettled(), 20000);
        QVERIFY(system.prefersDark());

        QSignalSpy changed(&system, &SystemAppearance::changed);
        portal.change(appearance, colorScheme, 2u);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 20000);
        QVERIFY(!system.prefersDark());
#endif
    }

    void readsThePortal_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<bool>("platformScalesText");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("textScale");

        const auto animations = [](bool on) { return Settings{{{gnome, QStringLiteral("enable-animations")}, on}}; };
        QTest::newRow("GNOME: animations off") << animations(false) << false << true << 1.0;
        QTest::newRow("GNOME: animations on") << animations(true) << false << false << 1.0;
        QTest::newRow("KDE: duration factor 0") << Settings{{{kde, QStringLiteral("AnimationDurationFactor")}, QStringLiteral("0")}}
                                                << false << true << 1.0;
        QTest::newRow("KDE: slower animations") << Settings{{{kde, QStringLiteral("AnimationDurationFactor")}, 0.5}}
                                                << false << false << 1.0;
        const Settings larger{{{gnome, QStringLiteral("text-scaling-factor")}, 1.5}};
        QTest::newRow("larger text") << larger << false << false << 1.5;
        // X11: the desktop has already handed the text size to Qt as the font resolution.
        QTest::newRow("larger text, the platform scales") << larger << true << false << 1.0;
        QTest::newRow("a nonsense factor") << Settings{{{gnome, QStringLiteral("text-scaling-factor")}, -2.0}}
                                           << false << false << 1.0;
        QTest::newRow("a wrong type") << Settings{{{gnome, QStringLiteral("enable-animations")}, QStringLiteral("no")}}
                                      << false << false << 1.0;
    }

    void readsThePortal()
    {
        QFETCH(Settings, settings);
        QFETCH(bool, platformScalesText);
        QFETCH(bool, reduceMotion);
        QFETCH(double, textScale);
        TestSettingsPortal portal(settings);
        QVERIFY(portal.serve());
        NativeDesktopSettings desktop(platformScalesText);
        QSignalSpy changed(&desktop, &DesktopSettingsPlatform::changed);
        roundTrip();
        const DesktopPreferences expected{reduceMotion, textScale};
        QCOMPARE(desktop.preferences(), expected);
        QCOMPARE(changed.size(), expected == DesktopPreferences{} ? 0 : 1);
    }

    // Without a portal the defaults hold, and nothing waits for one.
    void withoutAPortalTheDefaults()
    {
        NativeDesktopSettings desktop(false);
        QCOMPARE(desktop.preferences(), DesktopPreferences{});
    }

    void followsChangesWhileRunning()
    {
        TestSettingsPortal portal({{{gnome, QStringLiteral("enable-animations")}, true}});
        QVERIFY(portal.serve());
        NativeDesktopSettings desktop(false);
        QSignalSpy changed(&desktop, &DesktopSettingsPlatform::changed);
        roundTrip();

        portal.change(gnome, QStringLiteral("enable-animations"), false);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 20000);
        QVERIFY(desktop.preferences().reduceMotion);

        // Another setting of the same group, or the same value again: no change to tell.
        portal.change(gnome, QStringLiteral("cursor-size"), 48);
        portal.change(gnome, QStringLiteral("enable-animations"), false);
        portal.change(gnome, QStringLiteral("text-scaling-factor"), 1.25);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 20000);
        roundTrip();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(desktop.preferences(), (DesktopPreferences{true, 1.25}));

        portal.change(gnome, QStringLiteral("enable-animations"), true);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, 20000);
        QVERIFY(!desktop.preferences().reduceMotion);
    }

    void readsKdeglobals_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<std::optional<double>>("factor");
        QTest::newRow("off") << QByteArray("[General]\nfoo=1\n\n[KDE]\nAnimationDurationFactor=0\n") << std::optional(0.0);
        QTest::newRow("slower") << QByteArray("[KDE]\nSingleClick=false\nAnimationDurationFactor=2\n") << std::optional(2.0);
        QTest::newRow("flags and spaces") << QByteArray("[KDE][$i]\n AnimationDurationFactor[$i] = 0.5 \n") << std::optional(0.5);
        QTest::newRow("in another group") << QByteArray("[KDE Action Restrictions]\nAnimationDurationFactor=0\n")
                                          << std::optional<double>();
        QTest::newRow("not a number") << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << std::optional<double>();
        QTest::newRow("empty") << QByteArray() << std::optional<double>();
    }

    void readsKdeglobals()
    {
        QFETCH(QByteArray, contents);
        QFETCH(std::optional<double>, factor);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("kdeglobals")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QCOMPARE(NativeDesktopSettings::kdeAnimationFactor(file.fileName()), factor);
    }

    // Without a portal, a KDE desktop that turned animations off is still heard.
    void kdeglobalsWithoutAPortal()
    {
        QFile file(home.filePath(QStringLiteral("kdeglobals")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[KDE]\nAnimationDurationFactor=0\n");
        file.close();
        const auto remove = qScopeGuard([&file] { file.remove(); });
        NativeDesktopSettings desktop(false);
        QVERIFY(desktop.preferences().reduceMotion);
    }

private:
    QTemporaryDir home;
};

QTEST_MAIN(DesktopSettingsTest)
#include "desktop_settings_test.moc"
