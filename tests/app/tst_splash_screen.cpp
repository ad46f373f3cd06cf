// The splash screen's entry animation and pulse.

#include "splash_screen.h"

#include "core/animation/animation.h"
#include "support/stepped_animations.h"

#include <QScreen>
#include <QtTest>

class TestSplashScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    void splashAnimation();
    void restsWhenLessMotionIsAsked();
    void framesRepaintTheGroupOnly();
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

    SteppedAnimations clock;
    SplashScreen splash;
    splash.resize(800, 600);
    QCOMPARE(splash.opacity(), 0.0);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));  // it animates once it can be seen
    // One painted widget: nothing inside is moved, and no graphics effect re-renders a subtree.
    QVERIFY(splash.findChildren<QWidget *>().isEmpty());
    QVERIFY(!splash.graphicsEffect());

    // Half-way through the intro; the pulse (a 3.2 s loop: up in 1.6 s, down in 1.6 s) is rising.
    clock.step(350);
    QCOMPARE(splash.opacity(), SplashScreen::fadeAt(0.5));
    QCOMPARE(splash.offsetFraction(), SplashScreen::slideAt(0.5));
    QCOMPARE(splash.logoScale(), SplashScreen::scaleAt(350.0 / SplashScreen::kPulseMs));

    clock.step(1250);  // 1.6 s: the intro has ended, the logo is at its largest
    QCOMPARE(splash.opacity(), 1.0);
    QCOMPARE(splash.offsetFraction(), 0.0);
    QCOMPARE(splash.logoScale(), 1.03);
    clock.step(800);  // on its way down again
    QCOMPARE(splash.logoScale(), SplashScreen::scaleAt(0.5));

    // Hidden, it rests; shown again, it goes on from there.
    splash.hide();
    clock.step(700);
    QCOMPARE(splash.logoScale(), SplashScreen::scaleAt(0.5));
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    clock.step(400);
    QCOMPARE(splash.logoScale(), SplashScreen::scaleAt(0.25));
}

// Less motion: the group shows at once in place, the logo rests at its own size, and the spinner
// still turns, the only sign that something is going on.
void TestSplashScreen::restsWhenLessMotionIsAsked()
{
    SteppedAnimations clock;
    const auto restore = qScopeGuard([] { Animation::setReducedMotion(false); });
    Animation::setReducedMotion(true);
    SplashScreen splash;
    splash.resize(800, 600);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.opacity(), 1.0);
    QCOMPARE(splash.offsetFraction(), 0.0);
    QCOMPARE(splash.logoScale(), 1.0);
    QVERIFY(splash.spinning());
    clock.step(800);
    QCOMPARE(splash.logoScale(), 1.0);

    // Motion asked for again while it shows: the pulse takes up from its start.
    Animation::setReducedMotion(false);
    clock.step(400);
    QCOMPARE(splash.logoScale(), SplashScreen::scaleAt(400.0 / SplashScreen::kPulseMs));
}

// The page around the group never changes: frames repaint the group alone, and what the window
// shows stays what a whole repaint gives, through the slide and the pulse.
void TestSplashScreen::framesRepaintTheGroupOnly()
{
    SteppedAnimations clock;
    SplashScreen splash;
    splash.resize(1080, 760);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    clock.step(16);
    QCoreApplication::processEvents();

    QList<QRect> repainted;
    struct Watch : QObject {
        QList<QRect> *into;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                into->append(static_cast<QPaintEvent *>(event)->region().boundingRect());
            return false;
        }
    } watch;
    watch.into = &repainted;
    splash.installEventFilter(&watch);
    for (int ms = 0; ms < 2000; ms += 16) {
        clock.step(16);
        QCoreApplication::processEvents();
    }
    splash.removeEventFilter(&watch);

    QVERIFY(repainted.size() > 50);
    const int page = splash.width() * splash.height();
    for (const QRect &r : repainted)
        QVERIFY2(r.width() * r.height() < page / 8, qPrintable(QStringLiteral("%1x%2").arg(r.width()).arg(r.height())));
    const QImage shown = splash.screen()->grabWindow(splash.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), whole.size());
    QVERIFY(shown == whole);
}

QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
