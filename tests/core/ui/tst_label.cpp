/*
 * Steps an animation clock by hand through a switch from the light to the dark theme and checks
 * that each frame paints a label once and leaves its palette at the blended colour.
 */
#include "core/theme/theme_scope.h"
#include "core/ui/label.h"
#include "support/stepped_animations.h"
#include "support/test_window.h"

#include <QtTest>

// Text in the theme's type scale, following theme changes.
class TestLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    // A frame of a theme change repaints a label once: its colour is read while it paints.
    void aThemeFrameRepaintsALabelOnce()
    {
        SteppedAnimations clock;
        TestWindow w;
        auto *label = w.add(new Label(QStringLiteral("Text")));
        QVERIFY(w.show());
        ThemeScope::instance().setTheme(AppTheme::dark());
        clock.step(50);
        QCoreApplication::processEvents();
        // Counting starts only after the first show and the first frame, so their paints stay out
        // of the total.
        PaintCount paints(label);
        for (int frame = 1; frame <= 2; ++frame) {
            clock.step(50);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(paints.count, frame);
        }
        // Three steps of 50 make 150, and 0.75 is 150 of 200; the step of 100 that follows runs
        // past the end.
        const QColor halfway = lerpColor(AppPalette::light().textPrimary, AppPalette::dark().textPrimary, 0.75);
        QCOMPARE(label->palette().color(QPalette::WindowText), halfway);
        clock.step(100);
        QCoreApplication::processEvents();
        QCOMPARE(label->palette().color(QPalette::WindowText), AppPalette::dark().textPrimary);
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
