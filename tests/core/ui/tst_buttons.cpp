/*
 * Checks how the kit's buttons, spinner and themed icon react to the mouse, the keyboard and a
 * change of theme. Most tests put real widgets into a TestWindow, send them synthetic events, and
 * then compare press counters, state getters or pixels of a grabbed image. Data functions feed the
 * tests that run for several themes, keys or shapes. The theme lives in the shared ThemeScope, so
 * it is set before widgets are built and put back to light before every test. Animations are
 * switched off once for the whole run, which lets colours and states be read straight after a
 * change.
 */
#include "core/theme/theme_scope.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_button.h"
#include "core/ui/icon_view.h"
#include "core/ui/loading_button.h"
#include "core/ui/outlined_button.h"
#include "support/test_window.h"

#include <cmath>

#include <QtTest>

// Filled, icon and loading buttons, the spinner, and the fixed colours they take from the theme.
class TestButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    // Qt Test calls this before each test function and each data row, so a row that switched the
    // shared theme to dark cannot affect the next one.
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    void loadingButtonIgnoresPressesAndShowsOnlyTheSpinner()
    {
        TestWindow w;
        int presses = 0;
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), [&presses] { ++presses; }));
        QVERIFY(w.show());
        QVERIFY(button->isEnabled());
        QVERIFY(!button->spinner()->isVisible());
        QVERIFY(button->labelShown());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses, 1);

        button->clearFocus();  // with the focus it rests instead: loadingButtonWithTheFocusKeepsIt
        button->setLoading(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->spinner()->isVisible());
        QVERIFY(!button->labelShown());
        QCOMPARE(button->spinner()->size(), QSize(22, 22));
        QCOMPARE(button->spinner()->progressStyle().stroke, 2.4);
        QCOMPARE(button->spinner()->progressStyle().color, QColor(Qt::white));
        // The line above pins the colour to white, this one ties it to the theme's entry; together
        // they catch a change on either side.
        QCOMPARE(button->spinner()->progressStyle().color, currentTheme().onBrandFill);
        QCOMPARE(button->spinner()->geometry().center(), button->rect().center());
        // Mouse, key and a direct click() are three separate ways into a button. The count has to
        // stay at the 1 from before loading.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        button->click();
        QCOMPARE(presses, 1);

        button->setLoading(false);
        QVERIFY(!button->spinner()->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses, 2);
    }

    // Pressed from the keyboard, the button keeps the focus while it loads (disabled, Qt would hand
    // it to the next control, the cancel button here) and still takes no press.
    void loadingButtonWithTheFocusKeepsIt()
    {
        TestWindow w;
        int presses = 0;
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), [&presses] { ++presses; }));
        // Gives the focus somewhere to go, so the checks below would notice if loading pushed it
        // on.
        auto *next = w.add(new FilledButton(QStringLiteral("Cancel")));
        QVERIFY(w.show());
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        // Taken with the focus already set, so this image and the busy one below differ by the
        // loading state and not by the focus.
        const QImage idle = button->grab().toImage();

        button->setLoading(true);
        QVERIFY(button->hasFocus());
        QVERIFY(!next->hasFocus());
        // Resting is the state that replaces disabling while the button has the focus; at the end
        // of this test the same call without the focus gives disabled and not resting.
        QVERIFY(button->isResting());
        QVERIFY(button->spinner()->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(presses, 0);
        // Drawn as a disabled button: the brand fill is gone.
        const QImage busy = button->grab().toImage();
        QVERIFY(busy.pixel(button->width() / 2, 3) != idle.pixel(button->width() / 2, 3));

        button->setLoading(false);
        QVERIFY(!button->isResting());
        QVERIFY(button->hasFocus());
        // The first press that counts: the click and both keys sent while loading must not be
        // delivered late either.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(presses, 1);

        // Without the focus it is simply disabled.
        next->setFocus(Qt::TabFocusReason);
        // The focus has to move before this call, because the choice between resting and disabled
        // depends on where the focus is when loading starts.
        button->setLoading(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->isResting());
    }

    // Enter on either keyboard and Space press a focused button; Enter with a modifier does not.
    void buttonsTakeTheKeyboard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("presses");
        // Two kinds with four keys each give eight rows, so both button classes are held to the
        // same keyboard rules.
        for (const QString kind : {QStringLiteral("filled"), QStringLiteral("icon")}) {
            const QByteArray k = kind.toUtf8();
            QTest::newRow(k + ", enter") << kind << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
            // A real keypad Enter arrives with KeypadModifier set. It must still count as a plain
            // Enter, unlike the Ctrl row below.
            QTest::newRow(k + ", keypad enter") << kind << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
            QTest::newRow(k + ", space") << kind << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
            QTest::newRow(k + ", ctrl+enter") << kind << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        }
    }

    void buttonsTakeTheKeyboard()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, presses);
        TestWindow w;
        // The two branches have unrelated pointer types, so one is cast to the common base; the
        // other then converts by itself.
        QAbstractButton *button = kind == QLatin1String("icon")
                                      ? static_cast<QAbstractButton *>(new IconButton(icons::logout, QStringLiteral("Sign out")))
                                      : new FilledButton(QStringLiteral("Save"));
        w.add(button);
        QVERIFY(w.show());
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (presses) {
            // Waits for the click, since it may come after the key event has returned.
            QTRY_COMPARE(clicked.size(), 1);
        } else {
            // A press from the keyboard shows the button down at once, before its click.
            QVERIFY(!button->isDown());
            // A count of zero right now would not rule out a click still to come; the isDown()
            // check above covers that case.
            QCOMPARE(clicked.size(), 0);
        }
    }

    void filledButtonLabelColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<QRgb>("label");
        // Values are 0xAARRGGBB. The FF alpha is needed because QColor::rgba() includes alpha in
        // the comparison.
        QTest::newRow("light") << false << QRgb(0xFF4F5BD5) << QRgb(0xFFFFFFFF);
        QTest::newRow("dark") << true << QRgb(0xFF8F98FF) << QRgb(0xFF0E1424);
    }

    void filledButtonLabelColours()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, background);
        QFETCH(QRgb, label);
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        TestWindow w;
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), {}));
        QVERIFY(w.show());
        const ButtonStyle st = button->buttonStyle();
        QCOMPARE(st.background.rgba(), background);
        QCOMPARE(st.foreground.rgba(), label);
        QCOMPARE(st.radius, 12.0);
        // Painted: the body is the brand colour and the label's colour occurs in it.
        const QImage shot = button->grab().toImage();
        QVERIFY(near(shot.pixel(button->width() / 2, 3), background));
        bool labelFound = false;
        // Glyph edges blend with the body, so one pixel close to the pure label colour is enough,
        // and the scan stops there.
        for (int x = 0; x < shot.width() && !labelFound; ++x)
            for (int y = 0; y < shot.height() && !labelFound; ++y)
                labelFound = near(shot.pixel(x, y), label);
        QVERIFY(labelFound);
    }

    void cornerRadius_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("radius");  // as painted
        QTest::newRow("filled: the brand's 12") << "filled" << 48 << 12.0;
        QTest::newRow("outlined: a stadium") << "outlined" << 48 << 24.0;
        // Half of 36 is 18, so this row fails if the radius is a fixed 24 instead of following the
        // height.
        QTest::newRow("outlined, lower: still a stadium") << "outlined" << 36 << 18.0;
    }

    void cornerRadius()
    {
        QFETCH(QString, kind);
        QFETCH(int, height);
        QFETCH(double, radius);
        TestWindow w;
        ButtonBase *button = nullptr;
        if (kind == QLatin1String("filled")) {
            button = w.add(new FilledButton(QStringLiteral("Done")));
        } else {
            // Copies the theme's outlined style and changes the height alone, so the radius under
            // test is still the theme's. The filled button takes no height here and must come out
            // at the row's 48 by itself.
            button = w.add(new OutlinedButton(QStringLiteral("Copy all"), nullptr, [height](const AppTheme &t) {
                ButtonStyle st = t.outlinedButton;
                st.height = height;
                return st;
            }));
        }
        button->setFixedWidth(240);
        QVERIFY(w.show());
        QCOMPARE(button->height(), height);
        // In the fifth row from the top, the shape's left edge lies where a circle of the radius
        // puts it at the row's middle.
        const QImage shot = w.root->grab().toImage();
        const QPoint origin = button->mapTo(w.root.get(), QPoint(0, 0));
        // The page colour, taken 3 px above the button's top edge, is what the scan below compares
        // against.
        const QRgb page = shot.pixel(origin + QPoint(button->width() / 2, -3));
        const int row = 4;
        int edge = -1;
        // Walks in from the left to the first pixel whose summed channel difference from the page
        // exceeds 60, which passes over faint anti-aliased pixels. If none is found, edge stays -1
        // and the final check fails for each row of the data.
        for (int x = 0; x < button->width() / 2 && edge < 0; ++x) {
            const QRgb c = shot.pixel(origin + QPoint(x, row));
            if (qAbs(qRed(c) - qRed(page)) + qAbs(qGreen(c) - qGreen(page)) + qAbs(qBlue(c) - qBlue(page)) > 60)
                edge = x;
        }
        // Circle equation at the row's middle, 4.5 px down. Radius 12: y = 7.5, the edge is
        // expected at 12 - sqrt(144 - 56.25), about 2.6. Radius 24: y = 19.5, about 10.0. The
        // tolerance of 2 px still tells the two apart.
        const double y = radius - (row + 0.5);
        const double expected = radius - std::sqrt(radius * radius - y * y);
        QVERIFY2(qAbs(edge - expected) <= 2, qPrintable(QStringLiteral("edge at %1, a radius of %2 puts it at %3")
                                                              .arg(edge).arg(radius).arg(expected)));
    }

    void iconButtonTooltipIsItsName()
    {
        IconButton button(icons::logout, QStringLiteral("Sign out"));
        QCOMPARE(button.toolTip(), QStringLiteral("Sign out"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Sign out"));
        // Changing the tooltip must carry the accessible name along, or a screen reader would go
        // on reading the old text.
        button.setTooltip(QStringLiteral("Kijelentkezés"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Kijelentkezés"));
        QVERIFY(button.focusPolicy() & Qt::TabFocus);
    }

    void fixedColoursComeFromTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void fixedColoursComeFromTheTheme()
    {
        QFETCH(bool, dark);
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        // The brand's indigo and white are the same in both brightnesses.
        QCOMPARE(currentTheme().brandMark, QColor::fromRgba(0xFF4F5BD5));
        QCOMPARE(currentTheme().onBrandFill, QColor(Qt::white));
        TestWindow w;
        auto *button = w.add(new LoadingButton(QStringLiteral("Sign in"), [] {}, true));
        // The colour is given as a function of the theme, so the icon has to evaluate it against
        // the theme that is set.
        auto *icon = w.add(new IconView(icons::checkCircle, 24, nullptr, [](const AppTheme &t) { return t.brandMark; }));
        QVERIFY(w.show());
        QCOMPARE(button->spinner()->progressStyle().color, currentTheme().onBrandFill);
        QCOMPARE(icon->color(), currentTheme().brandMark);
    }

    void spinnerArcGrowsAndShrinks()
    {
        // Sweep is tiny at the start of a path, widest half-way, tiny again at its end.
        const auto [start0, sweep0] = CircularProgressIndicator::arcAt(0);
        // The path is 1333 long: 666.5 is its middle, and 1332 the last whole step before its end.
        // arcAt is static, so no widget or running clock is needed.
        const auto [startMid, sweepMid] = CircularProgressIndicator::arcAt(1333 / 2.0);
        const auto [startEnd, sweepEnd] = CircularProgressIndicator::arcAt(1332);
        QVERIFY(sweep0 < 1);
        QVERIFY(sweepMid > 250);
        QVERIFY(sweepEnd < 5);
        // By the end of the path the start has moved on, so the arc does not shrink back to where
        // it began.
        QVERIFY(startEnd != start0);
        Q_UNUSED(startMid);
    }
};

// QTEST_MAIN supplies main() with an application object. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
