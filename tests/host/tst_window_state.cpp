// The window frame: where the window opens, what it saves when it closes, its first frames.

#include "main_window.h"
#include "window_state.h"

#include "core/theme/app_theme.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// These are handed to initialGeometry() as arguments, so the expected numbers in the tables do not
// depend on the real screen or on the window's own sizes.
const QSize defaultSize(1080, 760);
const QSize minimumSize(420, 560);
const QRect desktop(0, 0, 1920, 1080);
const QRect desktopArea(0, 32, 1920, 1048);  // under a top panel
// Begins at x = 1920, where the desktop ends, so the two screens touch without a gap.
const QRect rightScreen(1920, 0, 1280, 1024);
} // namespace

// Lets the optional travel through QVariant, which the columns of a test table and QFETCH need.
Q_DECLARE_METATYPE(std::optional<QRect>)

class WindowStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // On XDG platforms QSettings takes the user's folder from QStandardPaths, so test mode must be
    // on before init() clears the settings for the first time. Otherwise the clearing would hit
    // the real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Several tests depend on starting with no saved window, and others leave one behind.
    void init() { QSettings().clear(); }

    void initialGeometry_data()
    {
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");

        const QList<QRect> one{desktop};
        const QList<QRect> two{desktop, rightScreen};
        // x = (1920 - 1080) / 2 = 420 and y = 32 + (1048 - 760) / 2 = 176, so the panel's height
        // counts.
        const QRect centred(420, 176, 1080, 760);  // default size centred on desktopArea

        QTest::newRow("nothing saved") << std::optional<QRect>() << one << centred;
        QTest::newRow("saved on the screen") << std::optional<QRect>(QRect(100, 80, 900, 640)) << one
                                             << QRect(100, 80, 900, 640);
        QTest::newRow("saved on the second screen") << std::optional<QRect>(QRect(2000, 100, 800, 700)) << two
                                                    << QRect(2000, 100, 800, 700);
        QTest::newRow("second screen unplugged") << std::optional<QRect>(QRect(2000, 100, 800, 700)) << one << centred;
        // Reaches x = 2400 and y = 1240 on a 1920 x 1080 screen: being partly visible is not
        // enough to be restored.
        QTest::newRow("partly off every screen") << std::optional<QRect>(QRect(1500, 600, 900, 640)) << one << centred;
        // Runs from x = 1500 to 2400. The two screens together cover it, but no single one holds
        // it, so it is dropped as well.
        QTest::newRow("across two screens") << std::optional<QRect>(QRect(1500, 100, 900, 640)) << two << centred;
        // Lies fully on the screen, so only its size, under 420 x 560, rules it out.
        QTest::newRow("below the minimum size") << std::optional<QRect>(QRect(100, 80, 300, 300)) << one << centred;
        QTest::newRow("no screens at all") << std::optional<QRect>(QRect(100, 80, 900, 640)) << QList<QRect>() << centred;
    }

    void initialGeometry()
    {
        QFETCH(std::optional<QRect>, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        // The leading colons are needed: inside the class the plain name means this test slot and
        // hides the function under test.
        QCOMPARE(::initialGeometry(saved, screens, desktopArea, defaultSize, minimumSize), expected);
    }

    void defaultSizeShrinksToASmallScreenButNotBelowTheMinimum_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("small laptop") << QRect(0, 0, 1024, 600) << QSize(1024, 600);
        // 400 x 500 is under the minimum in both directions, so the result is larger than the
        // screen.
        QTest::newRow("tiny screen") << QRect(0, 0, 400, 500) << minimumSize;
    }

    void defaultSizeShrinksToASmallScreenButNotBelowTheMinimum()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, expected);
        QCOMPARE(::initialGeometry(std::nullopt, {area}, area, defaultSize, minimumSize).size(), expected);
    }

    void stateRoundTripsAndIgnoresForeignValues()
    {
        QSettings settings;
        QVERIFY(!WindowState::load(settings));

        WindowState{QRect(10, 20, 800, 600), true}.save(settings);
        const auto loaded = WindowState::load(settings);
        QVERIFY(loaded);
        QCOMPARE(loaded->geometry, QRect(10, 20, 800, 600));
        QVERIFY(loaded->maximized);

        // Only the geometry is overwritten; the maximised flag is still stored, and it alone must
        // not yield a state.
        settings.setValue(QStringLiteral("window/geometry"), QStringLiteral("not a rectangle"));
        QVERIFY(!WindowState::load(settings));
        // This value has the right type, so checking the type would let it through; its negative
        // width is what makes it invalid.
        settings.setValue(QStringLiteral("window/geometry"), QRect(10, 20, -5, 600));
        QVERIFY(!WindowState::load(settings));
    }

    void closingSavesWhereTheWindowIsAndTheNextOneOpensThere()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Offset from the available area instead of the screen's corner, so that a panel there
        // does not cover the position.
        const QRect placed(area.topLeft() + QPoint(20, 30), QSize(500, 580));
        {
            MainWindow window;
            window.showRestored();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(placed);
            // The window system may apply a new geometry later. Closing before it has arrived
            // could save the earlier place.
            QTRY_COMPARE(window.geometry(), placed);
            window.close();
        }
        QSettings settings;
        // Reads the raw keys instead of calling WindowState::load(), which pins their names too.
        QCOMPARE(settings.value(QStringLiteral("window/geometry")).toRect(), placed);
        QCOMPARE(settings.value(QStringLiteral("window/maximized")).toBool(), false);

        MainWindow next;
        next.showRestored();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.geometry(), placed);
    }

    // Ctrl+Q takes the road of the close button: the window closes (its place is saved on the
    // way) and the program quits from there, with exit code 0.
    void ctrlQClosesTheWindowAsItsCloseButtonDoes()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect placed(area.topLeft() + QPoint(40, 50), QSize(520, 600));
        MainWindow window;
        window.showRestored();
        // Waits for activation and not just exposure, because a shortcut is only matched in the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setGeometry(placed);
        QTRY_COMPARE(window.geometry(), placed);
        // Queued, so that the key arrives once exec() is running. A quit requested before the loop
        // starts would have no effect on it, and the test would run into the 20 s timer.
        QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
        QTimer giveUp;  // a failure ends the loop instead of the test's time limit
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(20000);
        const int exitCode = QCoreApplication::exec();
        QCOMPARE(exitCode, 0);
        QVERIFY(!window.isVisible());
        // The window object still exists here, so the place must have been saved by closing it and
        // not by its destructor.
        QCOMPARE(QSettings().value(QStringLiteral("window/geometry")).toRect(), placed);
    }

    void aWindowNeverShownSavesNothing()
    {
        {
            MainWindow window;
            window.close();  // a termination request before the first frame
        }
        // Asks for the key itself, since reading a missing value would give an empty rectangle
        // just as a badly saved one might.
        QVERIFY(!QSettings().contains(QStringLiteral("window/geometry")));
    }

    void installingTheContentKeepsTheFrame()
    {
        MainWindow window;
        window.showRestored();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect before = window.geometry();

        // Content that would like more room than the window has.
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *large = new QWidget;
        // 300 pixels more than the window has in each direction, a minimum that a layout would
        // normally pass up and so force the window to grow.
        large->setMinimumSize(before.size() + QSize(300, 300));
        layout->addWidget(large);
        window.setCentralWidget(content);
        // Layout requests are posted events. Without this the geometry would be compared before
        // they had a chance to change it.
        QCoreApplication::processEvents();
        QCOMPARE(window.geometry(), before);
        QCOMPARE(window.minimumSize(), MainWindow::minimumWindowSize);
    }

    void theFirstFrameIsReportedOnceAndNotBeforeShowing()
    {
        MainWindow window;
        QSignalSpy shown(&window, &MainWindow::firstFrameShown);
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 0);  // the start-up waits for it: nothing before the window shows
        window.showRestored();
        QTRY_COMPARE(shown.count(), 1);
        // Forces another paint, so the unchanged count below shows that later frames are not
        // reported.
        window.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 1);
    }

    void theFirstFramesHaveThePageBackgroundOfTheSystemAppearance()
    {
        MainWindow window;
        window.showRestored();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The offscreen platform's palette is light.
        const QImage frame = window.grab().toImage();
        const QColor expected = AppTheme::light().pageBackground;
        // The centre comes from the image's own size, which differs from the window's when the
        // screen is scaled. Together with the pixel near the corner it shows that the background
        // reaches the edge.
        QCOMPARE(frame.pixelColor(frame.width() / 2, frame.height() / 2).rgb(), expected.rgb());
        QCOMPARE(frame.pixelColor(1, 1).rgb(), expected.rgb());
    }

    void bringToFrontUnminimises()
    {
        MainWindow window;
        window.showRestored();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        // The minimised state must have arrived first, or the check after bringToFront() could
        // pass without it having done anything.
        QTRY_VERIFY(window.isMinimized());
        window.bringToFront();
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(WindowStateTest)
#include "tst_window_state.moc"
