// The splash screen's entry animation and pulse.

#include "splash_screen.h"

#include "core/animation/animation.h"

#include <QElapsedTimer>
#include <QtTest>

class TestSplashScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    void splashAnimation();
};

void TestSplashScreen::splashAnimation()
{
    // The curves' ends and the pulse's range.
    QCOMPARE(SplashScreen::fadeAt(0), 0.0);
    QCOMPARE(SplashScreen::fadeAt(1), 1.0);
    QCOMPARE(SplashScreen::slideAt(0), 0.12);
    QCOMPARE(SplashScreen::slideAt(1), 0.0);
    QCOMPARE(SplashScreen::scaleAt(0), 0.97);
    QCOMPARE(SplashScreen::scaleAt(1), 1.03);
    QVERIFY(qAbs(SplashScreen::scaleAt(0.5) - 1.0) < 1e-6);  // symmetric ease-in-out
    // Ease-out: more than half-way at half time; the cubic one even more.
    QVERIFY(SplashScreen::fadeAt(0.5) > 0.5);
    QVERIFY(SplashScreen::slideAt(0.5) < 0.12 * 0.2);

    Animation::setEnabled(true);
    SplashScreen splash;
    splash.resize(800, 600);
    QCOMPARE(splash.opacity(), 0.0);
    splash.show();
    // One half cycle of the pulse: it rises from 97 % to 103 % while the group fades in and rises.
    double low = 2, high = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1700) {
        low = qMin(low, splash.logoScale());
        high = qMax(high, splash.logoScale());
        QTest::qWait(10);
    }
    QCOMPARE(splash.opacity(), 1.0);
    QCOMPARE(splash.offsetFraction(), 0.0);
    QVERIFY2(low >= 0.97 - 1e-9 && high <= 1.03 + 1e-9, qPrintable(QStringLiteral("%1..%2").arg(low).arg(high)));
    QVERIFY2(high - low > 0.04, qPrintable(QStringLiteral("the logo pulses: %1..%2").arg(low).arg(high)));
    Animation::setEnabled(false);
}

QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
