#include "core/animation/animation.h"
#include "support/stepped_animations.h"

#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <memory>

// The one animation primitive: eased values on the display's clock, a switch that turns every
// animation into a jump, and resting while its widget cannot be seen.
class TestAnimation : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    QWidget *page = nullptr;    // holds the animated widget
    QWidget *widget = nullptr;  // the animated one

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        page = new QWidget(window.get());
        layout->addWidget(page);
        widget = new QWidget(page);
        window->resize(200, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void switchedOffItJumpsToTheEnd()
    {
        Animation::setEnabled(false);
        const auto restore = qScopeGuard([] { Animation::setEnabled(true); });
        Animation a;
        int steps = 0;
        a.start([&steps] { ++steps; }, 0, 1, 500);
        QCOMPARE(steps, 1);
        QVERIFY(!a.animating());
        QCOMPARE(a.value(1.0), 1.0);
        a.startLoop([&steps] { ++steps; }, 500);
        QCOMPARE(steps, 2);
        QCOMPARE(a.value(0.0), 0.0);
    }

    void followsTheClockOnItsCurve()
    {
        SteppedAnimations clock;
        Animation a(widget);
        QList<double> seen;
        a.start([&] { seen << a.value(-1); }, 0, 10, 100, QEasingCurve::Linear);
        QVERIFY(a.animating());
        clock.step(40);
        QCOMPARE(a.value(-1), 4.0);
        clock.step(40);
        QCOMPARE(a.value(-1), 8.0);
        clock.step(40);
        QVERIFY(!a.animating());
        QCOMPARE(a.value(-1), -1.0);  // at rest: the idle value
        QCOMPARE(seen.constLast(), -1.0);  // the last step runs once the driver has gone
        QVERIFY(seen.contains(4.0) && seen.contains(8.0));
    }

    // Hidden, minimised or on a page that is not shown: nothing it paints can be seen, so it rests
    // and goes on from the same point afterwards.
    void restsWhileItCannotBeSeen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("widget hidden") << "widget";
        QTest::newRow("page hidden") << "page";
        QTest::newRow("window minimised") << "window";
    }

    void restsWhileItCannotBeSeen()
    {
        QFETCH(QString, how);
        SteppedAnimations clock;
        Animation a(widget);
        int steps = 0;
        a.start([&] { ++steps; }, 0, 100, 1000, QEasingCurve::Linear);
        clock.step(300);
        QCOMPARE(a.value(-1), 30.0);

        const auto conceal = [&] {
            if (how == QLatin1String("widget"))
                widget->hide();
            else if (how == QLatin1String("page"))
                page->hide();
            else
                window->setWindowState(window->windowState() | Qt::WindowMinimized);
        };
        const auto reveal = [&] {
            if (how == QLatin1String("widget"))
                widget->show();
            else if (how == QLatin1String("page"))
                page->show();
            else
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        };
        conceal();
        QVERIFY(a.paused());
        const int stepsBefore = steps;
        clock.step(500);
        QCOMPARE(a.value(-1), 30.0);
        QCOMPARE(steps, stepsBefore);

        reveal();
        QVERIFY(!a.paused());
        clock.step(200);
        QCOMPARE(a.value(-1), 50.0);
        clock.step(600);
        QVERIFY(!a.animating());
    }

    void aLoopRestsToo()
    {
        SteppedAnimations clock;
        Animation a(widget);
        a.startLoop([] {}, 1000);
        clock.step(250);
        QCOMPARE(a.value(-1), 0.25);
        widget->hide();
        clock.step(400);
        QCOMPARE(a.value(-1), 0.25);
        widget->show();
        clock.step(400);
        QCOMPARE(a.value(-1), 0.65);
    }

    void startedWhileHiddenItWaitsToBeShown()
    {
        SteppedAnimations clock;
        widget->hide();
        Animation a(widget);
        a.start([] {}, 0, 10, 100, QEasingCurve::Linear);
        QVERIFY(a.paused());
        clock.step(100);
        QCOMPARE(a.value(-1), 0.0);
        widget->show();
        clock.step(50);
        QCOMPARE(a.value(-1), 5.0);
    }

    // The desktop asks for less motion, before or while they run: transitions land on their end,
    // decorative loops rest on their idle frame, progress loops go on; asked again for motion,
    // the resting loops start again.
    void reducedMotionStillsAllButProgress_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("switched on before they start") << false;
        QTest::newRow("switched on while they run") << true;
    }

    void reducedMotionStillsAllButProgress()
    {
        QFETCH(bool, whileRunning);
        SteppedAnimations clock;
        const auto restore = qScopeGuard([] { Animation::setReducedMotion(false); });
        Animation transition(widget), pulse(widget), spinner(widget);
        int transitionSteps = 0, pulseSteps = 0;
        const auto startAll = [&] {
            transition.start([&] { ++transitionSteps; }, 0, 10, 1000, QEasingCurve::Linear);
            pulse.startLoop([&] { ++pulseSteps; }, 1000);
            spinner.startLoop([] {}, 1000, Animation::Loop::progress);
        };
        if (whileRunning) {
            startAll();
            clock.step(300);
            QCOMPARE(transition.value(-1), 3.0);
        }
        Animation::setReducedMotion(true);
        QVERIFY(!Animation::enabled());
        if (!whileRunning)
            startAll();
        // Each still one ran its step once more, so its widget repaints its resting frame.
        const int transitionStepsAtRest = transitionSteps, pulseStepsAtRest = pulseSteps;
        QVERIFY(transitionSteps >= 1 && pulseSteps >= 1);
        QVERIFY(!transition.animating());
        QCOMPARE(transition.value(-1), -1.0);
        QVERIFY(!pulse.animating());
        QCOMPARE(pulse.value(-1), -1.0);
        QVERIFY(spinner.animating());
        const double spun = spinner.value(-1);
        clock.step(200);
        QCOMPARE(spinner.value(-1), std::fmod(spun + 0.2, 1.0));
        QCOMPARE(transitionSteps, transitionStepsAtRest);
        QCOMPARE(pulseSteps, pulseStepsAtRest);

        // A transition started now jumps; the pulse, asked for motion again, runs from its start.
        int jumps = 0;
        transition.start([&] { ++jumps; }, 0, 5, 1000);
        QCOMPARE(jumps, 1);
        Animation::setReducedMotion(false);
        QVERIFY(Animation::enabled());
        QVERIFY(pulse.animating());
        clock.step(250);
        QCOMPARE(pulse.value(-1), 0.25);
        QVERIFY(pulseSteps > pulseStepsAtRest);
        // A stopped loop stays stopped through a change.
        pulse.stop();
        Animation::setReducedMotion(true);
        Animation::setReducedMotion(false);
        QVERIFY(!pulse.animating());
    }

    // Switched off (tests), even a progress loop rests.
    void switchedOffEvenProgressRests()
    {
        Animation::setEnabled(false);
        const auto restore = qScopeGuard([] { Animation::setEnabled(true); });
        Animation spinner(widget);
        spinner.startLoop([] {}, 1000, Animation::Loop::progress);
        QVERIFY(!spinner.animating());
    }

    void withoutAWidgetItAlwaysRuns()
    {
        SteppedAnimations clock;
        Animation a;
        a.start([] {}, 0, 10, 100, QEasingCurve::Linear);
        window->hide();
        clock.step(50);
        QCOMPARE(a.value(-1), 5.0);
    }

    void stoppingLetsGoOfTheWidget()
    {
        SteppedAnimations clock;
        auto a = std::make_unique<Animation>(widget);
        a->start([] {}, 0, 10, 100);
        a->stop();
        QVERIFY(!a->animating());
        widget->hide();  // no watcher left to react
        widget->show();
        a.reset();
        delete widget;  // an animation that has gone leaves nothing behind on the widget
        widget = nullptr;
    }
};

QTEST_MAIN(TestAnimation)
#include "tst_animation.moc"
