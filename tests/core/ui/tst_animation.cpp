#include "core/animation/animation.h"
#include "support/stepped_animations.h"

#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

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
