// The profile's cards, rows and row dividers: what each shows, in which colours, and which of
// them react to the pointer and the keyboard.

#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/icon_button.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"
#include "core/ui/switch.h"
#include "features/profile/presentation/components/profile_section.h"

#include <QAccessible>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Compares red, green and blue one by one and leaves alpha out, so a transparent pixel can still
// match. The tolerance is inclusive: with 3, a channel of 250 matches 253 but not 254, and with 0
// the three channels must be equal.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The theme is shared by the whole process, so each test sets it before building its widgets
// instead of relying on what the last one left behind.
class TestProfileComponents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Colours are read and widgets are grabbed right after a change, with no wait for a
        // transition to end.
        Animation::setEnabled(false);
    }

    void tile_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("onTap");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<bool>("subtitle");
        // The last two columns are expectations, the ones before them inputs. The values in each
        // row below follow this column order.
        QTest::addColumn<bool>("chevron");
        QTest::addColumn<bool>("reacts");

        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s: action, nothing at the end: chevron", theme) << dark << true << false << false << true << true << true;
            QTest::addRow("%s: neither: nothing at the end, no reaction", theme) << dark << false << false << false << true << false << false;
            // The only case where the two expectations differ: the control takes the chevron's
            // place, yet the row still runs its action.
            QTest::addRow("%s: control and action: the control, no chevron", theme) << dark << true << true << false << false << false << true;
            QTest::addRow("%s: control only", theme) << dark << false << true << false << true << false << false;
            QTest::addRow("%s: destructive with a subtitle", theme) << dark << true << false << true << true << true << true;
            QTest::addRow("%s: destructive without one", theme) << dark << true << false << true << false << true << true;
        }
    }

    void tile()
    {
        QFETCH(bool, dark);
        QFETCH(bool, onTap);
        QFETCH(bool, trailing);
        QFETCH(bool, destructive);
        QFETCH(bool, subtitle);
        QFETCH(bool, chevron);
        QFETCH(bool, reacts);
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        const AppPalette &palette = dark ? AppPalette::dark() : AppPalette::light();

        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *section = new ProfileSection(QStringLiteral("Account"), icons::person);
        column->addWidget(section);
        auto *tile = new ProfileActionTile(icons::badge, QStringLiteral("Name"));
        // Counts through the whole test: the first click makes it 1, Return and Space make it 3,
        // and a click on the control must leave it there.
        int taps = 0;
        if (onTap)
            tile->setOnTap([&] { ++taps; });
        if (subtitle)
            tile->setSubtitle(QStringLiteral("Kovács Anna"));
        // Stays null without a control, which is also what trailing() must then return.
        Switch *control = trailing ? new Switch : nullptr;
        if (control)
            tile->setTrailing(control);
        tile->setDestructive(destructive);
        section->addChild(tile);
        window.resize(480, 200);
        window.show();
        // The checks below need a window on screen: isVisible() is true only when the ancestors
        // are shown too, and the click position uses the height given by the layout.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(tile->showsChevron(), chevron);
        QCOMPARE(tile->trailing(), static_cast<QWidget *>(control));
        QCOMPARE(tile->titleLabel()->resolvedStyle().color, destructive ? palette.danger : palette.textPrimary);
        QCOMPARE(tile->titleLabel()->resolvedStyle().font.weight(), QFont::DemiBold);
        QCOMPARE(tile->iconView()->color(), destructive ? palette.danger : palette.textSecondary);
        QCOMPARE(tile->subtitleLabel()->isVisible(), subtitle);
        QCOMPARE(tile->subtitleLabel()->resolvedStyle().color, palette.textSecondary);
        QCOMPARE(tile->subtitleLabel()->resolvedStyle().font.pixelSize(), 13);

        // A press on the row (away from any control) runs the action only when there is one;
        // Enter and Space do the same from the keyboard.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(60, tile->height() / 2));
        QCOMPARE(taps, reacts ? 1 : 0);
        // A row without an action must not be a Tab stop either, as it would have nothing to run.
        QCOMPARE(tile->focusPolicy() != Qt::NoFocus, reacts);
        if (reacts) {
            tile->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tile, Qt::Key_Return);
            QTest::keyClick(tile, Qt::Key_Space);
            QCOMPARE(taps, 3);
        }
        // A control handles its own input.
        if (control) {
            // The click lands in the middle of the control and must not reach the row underneath
            // as another tap.
            QTest::mouseClick(control, Qt::LeftButton);
            QCOMPARE(taps, reacts ? 3 : 0);
        }
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(tile);
        // Assistive technology is told the same as the pointer: a button only where a press does
        // something, otherwise a plain group.
        QCOMPARE(iface->role(), reacts ? QAccessible::Button : QAccessible::Grouping);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Name"));
        // The pressed layer only on a row with an action.
        const QImage before = tile->grab().toImage();
        // The button is held down while the second picture is taken, since the layer belongs to
        // the pressed state. The release adds a tap on a row with an action, but the counter is
        // not read any more.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(60, 10));
        const bool layered = tile->grab().toImage() != before;
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(layered, reacts);
    }

    void section_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("rows");
        QTest::newRow("light, no action, no rows") << false << false << 0;
        QTest::newRow("light, an action, two rows") << false << true << 2;
        QTest::newRow("dark, no action, one row") << true << false << 1;
    }

    void section()
    {
        QFETCH(bool, dark);
        QFETCH(bool, withAction);
        QFETCH(int, rows);
        ThemeScope::instance().setTheme(dark ? AppTheme::dark() : AppTheme::light(), false);
        const AppPalette &palette = dark ? AppPalette::dark() : AppPalette::light();

        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(10, 10, 10, 10);
        auto *section = new ProfileSection(QStringLiteral("Security"), icons::shield);
        column->addWidget(section);
        // Takes up the spare height under the card, so the card need not fill the 300 pixel
        // window.
        column->addStretch(1);
        if (withAction)
            section->setAction(new IconButton(icons::refresh, QStringLiteral("Refresh")));
        // Dividers go between rows only, not before the first or after the last.
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                section->addChild(new ProfileTileDivider);
            section->addChild(new ProfileActionTile(icons::lockOutline, QStringLiteral("Row %1").arg(i)));
        }
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(section->action() != nullptr, withAction);
        QCOMPARE(section->iconView()->color(), palette.primary);
        QCOMPARE(section->titleLabel()->resolvedStyle().font.pixelSize(), 17);
        QCOMPARE(section->titleLabel()->resolvedStyle().font.family(), currentTheme().text.titleLarge.font.family());
        // Rows and dividers are counted together: two rows and one divider give 3. No rows needs
        // its own case, since the formula would give -1.
        QCOMPARE(section->rows().size(), rows == 0 ? 0 : 2 * rows - 1);
        // The heading row and the line under it show even without rows.
        QVERIFY(section->height() >= 18 + 20 + 12 + 1);
        const QImage shot = section->grab().toImage();
        QVERIFY(near(shot.pixelColor(section->width() / 2, 0), palette.border));
        // The card is 380 wide here (400 less two margins of 10), so this point is at x = 372, to
        // the right of the heading's content, which ends at 363. It shows the bare card.
        QVERIFY(near(shot.pixelColor(section->width() - 8, section->height() / 2 + 20), palette.surface));
        // Heading padding: the icon starts 20 in, the title 10 after it.
        QCOMPARE(section->iconView()->mapTo(section, QPoint(0, 0)).x(), 20);
        QCOMPARE(section->titleLabel()->mapTo(section, QPoint(0, 0)).x(), 20 + 20 + 10);
        // QRect::right() is the last column inside the rectangle, hence the extra 1: in a card 380
        // wide it is 363, which leaves columns 364 to 379, 16 in all. Without an action the title
        // reaches to the same edge.
        if (withAction)
            QCOMPARE(section->action()->geometry().right(), section->width() - 1 - 16);
        else
            QCOMPARE(section->titleLabel()->geometry().right(), section->width() - 1 - 16);
    }

    void divider()
    {
        ThemeScope::instance().setTheme(AppTheme::light(), false);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // Without margins the line is as wide as the window, so the pixel positions below count
        // from x = 0 to 299.
        column->setContentsMargins(0, 0, 0, 0);
        auto *line = new ProfileTileDivider;
        column->addWidget(line);
        window.resize(300, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(line->height(), 1);
        const QImage shot = line->grab().toImage();
        // The line is inset by 20 at both ends: columns 20 to 279 are painted, 19 and 280 are the
        // first ones outside. Outside means another colour or full transparency; alpha is asked
        // separately because near() ignores it.
        QVERIFY(!near(shot.pixelColor(19, 0), AppPalette::light().border, 0) || shot.pixelColor(19, 0).alpha() == 0);
        QVERIFY(near(shot.pixelColor(20, 0), AppPalette::light().border, 0));
        QVERIFY(near(shot.pixelColor(279, 0), AppPalette::light().border, 0));
        QVERIFY(shot.pixelColor(280, 0).alpha() == 0 || !near(shot.pixelColor(280, 0), AppPalette::light().border, 0));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestProfileComponents)
#include "tst_profile_components.moc"
