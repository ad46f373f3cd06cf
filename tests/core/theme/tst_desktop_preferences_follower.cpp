// What the desktop asks of the look reaches the kit: less motion turns on the animations'
// reduced-motion switch, the text size the fonts of every theme built afterwards; both follow a
// change while the program runs.

#include "core/animation/animation.h"
#include "core/platform/desktop_settings.h"
#include "core/theme/app_theme.h"
#include "core/theme/desktop_preferences_follower.h"
#include "core/theme/fonts.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

class ScriptedDesktop : public DesktopSettingsPlatform {
public:
    DesktopPreferences preferences() const override { return now; }
    void set(DesktopPreferences preferences)
    {
        now = preferences;
        Q_EMIT changed();
    }
    DesktopPreferences now;
};

} // namespace

class TestDesktopPreferencesFollower : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        DesktopPreferencesFollower::instance().follow(nullptr);
        QVERIFY(!Animation::reducedMotion());
        QCOMPARE(fonts::textScale(), 1.0);
    }

    void appliesAndFollows()
    {
        auto desktop = std::make_shared<ScriptedDesktop>();
        desktop->now = {true, 1.5};
        QSignalSpy rescaled(&DesktopPreferencesFollower::instance(), &DesktopPreferencesFollower::textScaleChanged);
        DesktopPreferencesFollower::instance().follow(desktop);
        QVERIFY(Animation::reducedMotion());
        QVERIFY(!Animation::enabled());
        QCOMPARE(rescaled.size(), 1);

        // Text grows by the factor, icons keep their size.
        const AppTheme theme = AppTheme::light();
        QCOMPARE(theme.text.bodyMedium.font.pixelSize(), 21);
        QCOMPARE(theme.text.titleLarge.font.pixelSize(), 30);
        QCOMPARE(theme.text.bodyMedium.withPixelSize(22).font.pixelSize(), 33);
        QCOMPARE(fonts::font(fonts::materialIcons, 24, 400).pixelSize(), 24);

        // Only a change of the text size asks for new themes.
        desktop->set({false, 1.5});
        QVERIFY(!Animation::reducedMotion());
        QCOMPARE(rescaled.size(), 1);
        desktop->set({false, 1.25});
        QCOMPARE(rescaled.size(), 2);
        QCOMPARE(AppTheme::light().text.bodyMedium.font.pixelSize(), 18);  // 14 × 1.25, rounded

        // A platform let go of no longer steers.
        DesktopPreferencesFollower::instance().follow(nullptr);
        desktop->set({true, 2.0});
        QVERIFY(!Animation::reducedMotion());
        QCOMPARE(fonts::textScale(), 1.0);
    }

    // A factor the desktop should never send keeps the text readable.
    void boundsTheTextScale_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("applied");
        QTest::newRow("zero") << 0.0 << 0.5;
        QTest::newRow("huge") << 40.0 << 4.0;
        QTest::newRow("not a number") << std::nan("") << 1.0;
    }

    void boundsTheTextScale()
    {
        QFETCH(double, factor);
        QFETCH(double, applied);
        auto desktop = std::make_shared<ScriptedDesktop>();
        desktop->now = {false, factor};
        DesktopPreferencesFollower::instance().follow(desktop);
        QCOMPARE(fonts::textScale(), applied);
    }
};

QTEST_MAIN(TestDesktopPreferencesFollower)
#include "tst_desktop_preferences_follower.moc"
