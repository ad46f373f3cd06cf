/*
 * Builds the sign-in frame directly, without router or server, and measures the widgets it lays
 * out. Each test creates its own shell on the stack around a plain child widget, so no layout
 * state passes between them; the theme and the animation switch are shared by the process and set
 * up beforehand. Geometry is read only after the window is exposed, mostly through retrying
 * checks, because layouts settle in the event loop.
 */
#include "core/theme/theme_scope.h"
#include "core/ui/asset_image.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/scroll_area.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "features/auth/presentation/components/brand_mark.h"
#include "support/test_window.h"

#include <QScrollBar>
#include <QtTest>

// The frame of the sign-in screens: the column, its styles, scrolling, and replacing its child.
class TestAuthShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }
    // Qt Test runs init() before every test function and data row, so the colour comparison always
    // starts from the light theme.
    void init() { ThemeScope::instance().setTheme(AppTheme::light(), false); }

    void shellColumnNeverWiderThan420_data()
    {
        // 468 is the narrowest window that still gives the full column: 468 - 420 leaves 48
        // pixels, 24 on each side. At 360 the same 48 come off and the column shrinks to 312.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columnWidth");
        QTest::newRow("very wide") << 2400 << 420;
        QTest::newRow("just wide enough") << 468 << 420;
        QTest::newRow("narrow") << 360 << 312;
    }

    void shellColumnNeverWiderThan420()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, columnWidth);
        auto *child = new QWidget;
        child->setMinimumHeight(40);
        AuthShell shell(QStringLiteral("Title"), QStringLiteral("Subtitle"), child);
        shell.resize(windowWidth, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_COMPARE(shell.column()->width(), columnWidth);
        QCOMPARE(child->width(), columnWidth);  // the content stretches to the column
        const int left = shell.column()->mapTo(&shell, QPoint(0, 0)).x();
        // The pixel of slack absorbs integer rounding when the spare width is odd.
        QVERIFY(qAbs(left - (windowWidth - columnWidth) / 2) <= 1);  // centred
        QCOMPARE(shell.brandMark()->mapTo(shell.column(), QPoint(0, 0)).x(), 0);  // brand mark at the left
        QVERIFY(shell.brandMark()->width() < columnWidth);  // as narrow as its content
        QCOMPARE(MessageBarHost::of(child), shell.messageBars());
        QCOMPARE(shell.messageBars()->surface(), &shell);
    }

    void shellStylesAndScrolls()
    {
        auto *child = new QWidget;
        child->setMinimumHeight(600);
        AuthShell shell(QStringLiteral("Welcome back"), QStringLiteral("Sign in"), child);
        QCOMPARE(shell.titleLabel()->resolvedStyle().font.family(), QStringLiteral("Sora"));
        QCOMPARE(shell.titleLabel()->resolvedStyle().font.pixelSize(), 30);
        QCOMPARE(shell.subtitleLabel()->resolvedStyle().color, appColors().textSecondary);
        QCOMPARE(shell.subtitleLabel()->resolvedStyle().font.pixelSize(), 16);
        QCOMPARE(shell.brandMark()->name()->text(), QStringLiteral("MerovaneCRM"));
        QCOMPARE(shell.brandMark()->logo()->height(), 36);
        QVERIFY(!shell.brandMark()->logo()->isNull());
        // Crisp on HiDPI: the bitmap has as many device pixels as the ratio asks.
        QCOMPARE(shell.brandMark()->logo()->scaledFor(2.0).height(), 72);

        shell.resize(500, 400);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QScrollBar *bar = shell.scrollArea()->verticalScrollBar();
        // A 600-pixel child cannot fit a 400-pixel window, so the scroll range must become
        // positive; at 2000 pixels it must fall back to zero.
        QTRY_VERIFY(bar->maximum() > 0);
        // The whole frame scrolls, the brand mark with it.
        QVERIFY(shell.scrollArea()->widget()->isAncestorOf(shell.brandMark()));
        shell.resize(500, 2000);
        QTRY_COMPARE(bar->maximum(), 0);
        // With room to spare the column sits in the middle.
        const int top = shell.column()->mapTo(&shell, QPoint(0, 0)).y();
        const int bottom = shell.height() - top - shell.column()->height();
        QVERIFY(qAbs(top - bottom) <= 1);
    }

    void shellReplacesItsChild()
    {
        QPointer<QWidget> first = new QWidget;
        AuthShell shell(QStringLiteral("T"), QStringLiteral("S"), first);
        auto *second = new QWidget;
        shell.setChild(second);
        QCOMPARE(shell.child(), second);
        // The QPointer clears itself when the old child is destroyed, and the retry lets a
        // deferred deletion run.
        QTRY_VERIFY(!first);
        shell.setTitle(QStringLiteral("New"));
        QCOMPARE(shell.titleLabel()->text(), QStringLiteral("New"));
    }
};

QTEST_MAIN(TestAuthShell)
#include "tst_auth_shell.moc"
