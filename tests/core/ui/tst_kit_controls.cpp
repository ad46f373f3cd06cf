// The kit's state layer, switch, drop-down and pull-to-refresh: what the pointer and the keyboard
// do to them, what assistive technology sees, and how they paint their states.

#include "core/theme/theme_scope.h"
#include "core/ui/dropdown.h"
#include "core/ui/pull_to_refresh.h"
#include "core/ui/scroll_area.h"
#include "core/ui/state_layer.h"
#include "core/ui/switch.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// A shown, active top-level window holding the widgets of one test.
struct Window {
    // Declared before `column`, whose initialiser uses it: members are built in declaration order.
    // The root owns the layout and the widgets added to it, so all of them go when the Window
    // does.
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QVBoxLayout *column = new QVBoxLayout(root.get());

    // Hands the widget back with its own type, so a test can create, add and keep it in one
    // statement. Without an alignment the widget fills its cell; with one it keeps its preferred
    // size.
    template <typename W>
    W *add(W *w, Qt::Alignment alignment = {})
    {
        column->addWidget(w, 0, alignment);
        return w;
    }
    // Returns false if the window does not become active in time. Focus and key checks depend on
    // an active window, so tests wrap this in QVERIFY.
    bool show(QSize size = QSize(480, 400))
    {
        root->resize(size);
        root->show();
        QApplication::setActiveWindow(root.get());
        return QTest::qWaitForWindowActive(root.get());
    }
};

// Compares red, green and blue one by one with the tolerance for each. Alpha is ignored, so a
// transparent pixel can match an opaque colour.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Renders the widget anew on each call, so it shows the state at that moment. The point is in the
// widget's coordinates, rounded to the nearest pixel.
QColor pixel(QWidget *w, QPointF at)
{
    return w->grab().toImage().pixelColor(at.toPoint());
}

// The interface belongs to QAccessible's own cache; callers must not delete it.
QAccessibleInterface *accessible(QObject *o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// The first menu row whose accessible name is `name`.
QWidget *menuRow(DropdownMenu *menu, const QString &name)
{
    for (QWidget *row : menu->items())
        if (row->accessibleName() == name)
            return row;
    // Null tells the caller that no row has that name; it has to be ruled out before the row is
    // used.
    return nullptr;
}

// The values 0, 1 and 2 travel through the test data as int and match the order of the drop-down's
// items, which leaves -1 free to mean no choice.
enum class Mode { light, dark, system };

// Fills just one of the two deltas: pixels as a touchpad sends them, or angle units as a mouse
// wheel does, where 120 is one notch. sendEvent delivers before it returns, so the result can be
// checked on the next line.
void wheel(QWidget *target, QPoint delta, Qt::ScrollPhase phase, bool pixels)
{
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), pixels ? delta : QPoint(), pixels ? QPoint() : delta, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QApplication::sendEvent(target, &event);
}

void mouse(QWidget *target, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    // A move is caused by no button, so its button is NoButton, while `buttons` tells which ones
    // are held. For a release the caller passes NoButton there, since nothing is held any more.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// A signal the tests fire to let a held refresh finish.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Each test builds its own Window, so no widget outlives its test. What the tests share is the
// animation switch and the theme, both set in the two functions below.
class TestKitControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Handle positions and layer opacities are compared right after a change; a running
        // animation would still be on its way there.
        Animation::setEnabled(false);
    }

    void init()
    {
        ThemeScope::instance().setTheme(AppTheme::light(), false);
    }

    void stateLayerFollowsItsWidget()
    {
        Window window;
        auto *target = window.add(new QWidget);
        target->setFocusPolicy(Qt::StrongFocus);
        // A plain QWidget has no preferred size, so without a minimum the layout could leave it
        // too small to hit with the mouse.
        target->setMinimumSize(40, 40);
        // From here on the test touches the target alone; the layer has to follow from the events
        // the target receives.
        auto *layer = new StateLayer(target);
        auto *other = window.add(new QLineEdit);
        QVERIFY(window.show());
        QCOMPARE(layer->opacity(), 0.0);

        // Sent by hand, so the result does not depend on where the real pointer happens to be.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(layer->opacity(), StateLayer::kHoverOpacity);
        QTest::mousePress(target, Qt::LeftButton);
        // The pointer is still over the target, so this also shows that a press takes precedence
        // over hover.
        QCOMPARE(layer->opacity(), StateLayer::kPressOpacity);
        QTest::mouseRelease(target, Qt::LeftButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(target, &leave);
        QCOMPARE(layer->opacity(), 0.0);

        // Only a focus that came from the keyboard shows the layer and the ring.
        target->setFocus(Qt::MouseFocusReason);
        QVERIFY(!layer->keyboardFocus());
        // The focus has to leave first: setFocus() on a widget that already has it sends no new
        // focus event, and the new reason would never arrive.
        other->setFocus(Qt::TabFocusReason);
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(layer->keyboardFocus());
        QCOMPARE(layer->opacity(), StateLayer::kFocusOpacity);
        QImage ring(40, 40, QImage::Format_ARGB32);
        ring.fill(Qt::transparent);
        {
            // The block ends the painter before the image is read.
            QPainter p(&ring);
            layer->paintFocusRing(p, QRectF(0, 0, 40, 40), 8, Qt::red);
        }
        // (20, 1) is the middle of the top edge, where the ring runs. The image started
        // transparent, so zero alpha at the centre proves that the ring is not filled.
        QCOMPARE(ring.pixelColor(20, 1), QColor(Qt::red));
        QCOMPARE(ring.pixelColor(20, 20).alpha(), 0);
        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(layer->opacity(), 0.0);

        // Hovered again and then disabled, with no leave event in between: disabling alone must
        // clear the layer.
        QApplication::sendEvent(target, &enter);
        target->setEnabled(false);
        QCOMPARE(layer->opacity(), 0.0);
    }

    void switchOnlyAsks_data()
    {
        // `how` selects a branch in the test by its text; a word without a branch of its own, such
        // as "toggle", falls through to the accessible action.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("startsOn");
        QTest::newRow("click, off") << "click" << false;
        QTest::newRow("click, on") << "click" << true;
        QTest::newRow("space") << "space" << false;
        QTest::newRow("enter") << "enter" << true;
        // The keypad's Enter carries the keypad's flag: still a plain key.
        QTest::newRow("keypad enter") << "keypad enter" << false;
        QTest::newRow("assistive toggle") << "toggle" << false;
    }

    void switchOnlyAsks()
    {
        QFETCH(QString, how);
        QFETCH(bool, startsOn);
        Window window;
        auto *control = window.add(new Switch, Qt::AlignLeft);
        control->setAccessibleName(QStringLiteral("Two-factor"));
        control->setValue(startsOn, false);
        QVERIFY(window.show());
        control->setFocus(Qt::TabFocusReason);
        // Attached after the starting value is set, so it counts nothing but what the gesture asks
        // for.
        QSignalSpy asked(control, &Switch::toggleRequested);

        if (how == QLatin1String("click"))
            QTest::mouseClick(control, Qt::LeftButton);
        else if (how == QLatin1String("space"))
            QTest::keyClick(control, Qt::Key_Space);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(control, Qt::Key_Return);
        else if (how == QLatin1String("keypad enter"))
            QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        else
            accessible(control)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

        QCOMPARE(asked.size(), 1);
        // The signal carries the wanted value, not the current one: a switch that starts on asks
        // for false.
        QCOMPARE(asked[0][0].toBool(), !startsOn);
        // Nothing moved: the owner decides.
        QCOMPARE(control->value(), startsOn);
        // The handle runs from 0.0 for off to 1.0 for on.
        QCOMPARE(control->handlePosition(), startsOn ? 1.0 : 0.0);
        QCOMPARE(accessible(control)->state().checked, startsOn);

        // Now the owner agrees, and the handle and the accessible state must follow the value
        // together.
        control->setValue(!startsOn);
        QCOMPARE(control->handlePosition(), startsOn ? 0.0 : 1.0);
        QCOMPARE(accessible(control)->state().checked, !startsOn);
    }

    void switchIsACheckBoxThatPaintsItsState()
    {
        Window window;
        auto *control = window.add(new Switch, Qt::AlignLeft);
        control->setAccessibleName(QStringLiteral("Two-factor"));
        auto *other = window.add(new QLineEdit);
        QVERIFY(window.show());
        QAccessibleInterface *iface = accessible(control);
        QCOMPARE(iface->role(), QAccessible::CheckBox);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Two-factor"));
        QVERIFY(iface->state().checkable);

        // Sample points and colours come from the style, so the test keeps to the switch's own
        // measures instead of fixed numbers.
        const SwitchStyle st = control->switchStyle();
        // Off: the outlined pale track (the small handle sits left); on: filled with the primary
        // colour (the handle sits right).
        const double trackLeft = (control->width() - st.trackWidth) / 2.0;
        const double middle = control->height() / 2.0;
        // When off, the handle's centre lies half a track height in from the left end, so a point
        // 10 px from the right end shows bare track.
        QVERIFY(near(pixel(control, QPointF(trackLeft + st.trackWidth - 10, middle)), st.trackOff));
        QVERIFY(near(pixel(control, QPointF(trackLeft + st.trackHeight / 2.0, middle)), st.handleOff));
        control->setValue(true, false);
        // The mirror image of the off case: bare track is now sampled at the left, and the handle
        // half a track height in from the right end.
        QVERIFY(near(pixel(control, QPointF(trackLeft + 10, middle)), st.trackOn));
        QVERIFY(near(pixel(control, QPointF(trackLeft + st.trackWidth - st.trackHeight / 2.0, middle)), st.handleOn));

        // The focus ring stands outside the track, only for keyboard focus.
        const QPointF aboveTrack(control->width() / 2.0, (control->height() - st.trackHeight) / 2.0 - 3);
        // The sample point is 3 px above the track. The wide tolerance of 40 accepts a blended
        // ring pixel, and for mouse focus even such a faint match must be absent.
        control->setFocus(Qt::MouseFocusReason);
        QVERIFY(!near(pixel(control, aboveTrack), st.focusRing, 40));
        other->setFocus(Qt::TabFocusReason);
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(near(pixel(control, aboveTrack), st.focusRing, 40));

        control->setEnabled(false);
        QSignalSpy asked(control, &Switch::toggleRequested);
        // Disabled, the switch must refuse the direct call as well as the pointer.
        control->requestToggle();
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(asked.size(), 0);
    }

    void dropdownOpensAndChooses_data()
    {
        QTest::addColumn<int>("openKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("keys");  // pressed in the open menu
        QTest::addColumn<int>("chosen");       // -1: none

        // Keeps the key as an int, so it fits both the column and the key lists without a cast.
        const int enter = Qt::Key_Return;
        // The menu opens on dark, index 1 of light, dark, system. Enter at once therefore picks
        // dark, and one Up before it picks light.
        QTest::newRow("space, enter: the current one") << int(Qt::Key_Space) << 0 << QList<int>{enter} << int(Mode::dark);
        QTest::newRow("enter, up, enter") << enter << 0 << QList<int>{Qt::Key_Up, enter} << int(Mode::light);
        // Three Ups from dark stop at light. If the highlight wrapped round, they would go light,
        // system, dark and the row would fail.
        QTest::newRow("alt+down, up twice past the top") << int(Qt::Key_Down) << int(Qt::AltModifier)
                                                         << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, enter}
                                                         << int(Mode::light);
        QTest::newRow("home, space") << enter << 0 << QList<int>{Qt::Key_Home, Qt::Key_Space} << int(Mode::light);
        // The highlight moves before Escape, so the row shows that moving it is not yet a choice.
        QTest::newRow("escape") << enter << 0 << QList<int>{Qt::Key_Up, Qt::Key_Escape} << -1;
        QTest::newRow("tab") << enter << 0 << QList<int>{Qt::Key_Tab} << -1;
    }

    void dropdownOpensAndChooses()
    {
        QFETCH(int, openKey);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);

        Window window;
        auto *control = window.add(new Dropdown<Mode>, Qt::AlignLeft);
        control->setAccessibleName(QStringLiteral("Theme"));
        control->setItems({{Mode::light, QStringLiteral("Light")},
                           {Mode::dark, QStringLiteral("Dark")},
                           {Mode::system, QStringLiteral("System")}});
        control->setValue(Mode::dark);
        std::optional<Mode> got;
        int calls = 0;
        // Records the choice but leaves out setValue() on purpose: the check at the end relies on
        // the control still holding dark.
        control->setOnChanged([&](const Mode &m) {
            got = m;
            ++calls;
        });
        QVERIFY(window.show());
        control->setFocus(Qt::TabFocusReason);

        QTest::keyClick(control, Qt::Key(openKey), Qt::KeyboardModifiers(modifiers));
        DropdownMenu *menu = control->menu();
        QVERIFY(menu);
        // Opens on the current choice.
        QCOMPARE(menu->highlighted(), 1);
        QCOMPARE(accessible(control)->state().expanded, true);
        // The open menu takes the focus, so the receiver is looked up again for each key instead
        // of sending to the control.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QVERIFY(!control->menu());
        // Picking the row that is already current still counts as a choice, so the first data row
        // expects one call and not zero.
        QCOMPARE(calls, chosen < 0 ? 0 : 1);
        // `got` is empty when nothing was chosen, and reading it then would be undefined.
        if (chosen >= 0)
            QCOMPARE(int(*got), chosen);
        // The owner sets the value; the control has not changed by itself.
        QCOMPARE(control->value(), std::optional<Mode>(Mode::dark));
        // The focus may come back only once the event loop has run, so this waits for it.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(control));
    }

    void dropdownMenuIsAnchoredAndDismissedOutside()
    {
        Window window;
        // The stretch takes the free height. With one control inserted above it and the other
        // added below, they end up at opposite ends of the window, one with room beneath its menu
        // and one without.
        window.column->addStretch(1);
        auto *top = new Dropdown<int>;
        auto *bottom = new Dropdown<int>;
        window.column->insertWidget(0, top, 0, Qt::AlignLeft);
        window.add(bottom, Qt::AlignRight);
        for (auto *d : {top, bottom}) {
            d->setItems({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}, {3, QStringLiteral("Three")}});
            d->setValue(2);
        }
        int calls = 0;
        top->setOnChanged([&](const int &) { ++calls; });
        QVERIFY(window.show(QSize(480, 480)));

        QTest::mouseClick(top, Qt::LeftButton);
        DropdownMenu *menu = top->menu();
        QVERIFY(menu);
        const MenuStyle st = top->menuStyle();
        QCOMPARE(st.radius, 12.0);
        // The anchor is mapped into the root's coordinates, the ones the panel's geometry is
        // compared in.
        const QRect anchor(top->mapTo(window.root.get(), QPoint(0, 0)), top->size());
        const QRect panel = menu->panelGeometry();
        // QRect::bottom() is the last row inside, hence the + 1. An anchor at 10 with height 40
        // ends at 49; with a gap of 4 the panel starts at 54, leaving rows 50 to 53 free.
        QCOMPARE(panel.top(), anchor.bottom() + 1 + st.gap);
        QCOMPARE(panel.left(), anchor.left());
        QCOMPARE(panel.height(), 3 * st.itemHeight + 2 * st.paddingY);
        // Rounded by 12: the very corner shows the page, a point 12 in shows the menu.
        const QImage shot = window.root->grab().toImage();
        // If the menu and the page have the same colour, the corner cannot tell them apart, so the
        // check passes by its second half.
        QVERIFY(!near(shot.pixelColor(panel.topLeft()), st.background, 2) || st.background == window.root->palette().window().color());
        QVERIFY(near(shot.pixelColor(panel.topLeft() + QPoint(12, 12)), st.background));

        // A press outside closes it without a choice, and the press goes no further.
        QTest::mouseClick(menu, Qt::LeftButton, {}, panel.bottomRight() + QPoint(30, 30));
        // Asks the control again instead of using `menu`, which may no longer exist once the menu
        // has closed.
        QVERIFY(!top->menu());
        QCOMPARE(calls, 0);

        // A control near the window's bottom opens its menu above itself.
        QTest::mouseClick(bottom, Qt::LeftButton);
        QVERIFY(bottom->menu());
        const QRect lower(bottom->mapTo(window.root.get(), QPoint(0, 0)), bottom->size());
        // The same gap, counted upwards: a control at 440 with a gap of 4 puts the panel's last
        // row at 435, leaving 436 to 439 free.
        QCOMPARE(bottom->menu()->panelGeometry().bottom(), lower.top() - 1 - st.gap);
        // This control sits at the right edge, where a menu lined up with its left side could run
        // out of the window; the panel must keep the margin instead.
        QVERIFY(bottom->menu()->panelGeometry().right() <= window.root->width() - st.margin);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!bottom->menu());
    }

    void dropdownToAssistiveTechnology()
    {
        Window window;
        auto *control = window.add(new Dropdown<QString>, Qt::AlignLeft);
        control->setAccessibleName(QStringLiteral("Language"));
        control->setItems({{QStringLiteral("system"), QStringLiteral("System language")},
                           {QStringLiteral("hu"), QStringLiteral("Magyar")},
                           {QStringLiteral("en"), QStringLiteral("English")}});
        control->setValue(QStringLiteral("en"));
        std::optional<QString> got;
        control->setOnChanged([&](const QString &code) { got = code; });
        QVERIFY(window.show());

        QAccessibleInterface *iface = accessible(control);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Language"));
        // Assistive technology gets the label shown to the user, not the stored code "en".
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("English"));
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        DropdownMenu *menu = control->menu();
        QVERIFY(menu);
        QCOMPARE(accessible(menu)->role(), QAccessible::PopupMenu);
        QWidget *magyar = menuRow(menu, QStringLiteral("Magyar"));
        QVERIFY(magyar);
        QCOMPARE(accessible(magyar)->role(), QAccessible::MenuItem);
        QVERIFY(!accessible(magyar)->state().checked);
        // Checked marks the current value, so it stays on English although the test is about to
        // press another row.
        QVERIFY(accessible(menuRow(menu, QStringLiteral("English")))->state().checked);
        accessible(magyar)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The callback gets the code, not the label. It does not set the value, so the control
        // still holds "en" for the next step.
        QCOMPARE(got, std::optional<QString>(QStringLiteral("hu")));

        // New items keep the shown value when it is still offered.
        control->setItems({{QStringLiteral("en"), QStringLiteral("Angol")}, {QStringLiteral("hu"), QStringLiteral("Magyar")}});
        // The value is matched by its code and not by its position: "en" moves from index 2 to 0,
        // and the label changes from English to Angol with it.
        QCOMPARE(control->currentLabel(), QStringLiteral("Angol"));
        // A value that is not among the items leaves nothing selected: the index is -1 and value()
        // is empty instead of returning "de".
        control->setValue(QStringLiteral("de"));
        QCOMPARE(control->currentIndex(), -1);
        QCOMPARE(control->value(), std::nullopt);
    }

    void pullToRefresh_data()
    {
        // The gesture's first word picks the branch in the test and its ending picks the distance,
        // so a new row has to follow the same pattern.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("touchpad past the mark") << "touchpad far" << true;
        QTest::newRow("touchpad short") << "touchpad short" << false;
        QTest::newRow("mouse wheel, three notches") << "wheel 3" << true;
        QTest::newRow("mouse wheel, one notch") << "wheel 1" << false;
        QTest::newRow("drag far") << "drag far" << true;
        QTest::newRow("drag short") << "drag short" << false;
        QTest::newRow("scrolled down: the wheel scrolls") << "scrolled" << false;
        QTest::newRow("keyboard shortcut") << "refresh()" << true;
    }

    void pullToRefresh()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, refreshes);

        Window window;
        auto *area = new ScrollArea;
        // 200 lines are far taller than the viewport, so the scroll bar has a range to move in;
        // the "scrolled" row needs that.
        auto *content = new QLabel(QStringLiteral("line\n").repeated(200));
        area->setContent(content);
        auto *pull = window.add(new PullToRefresh(area));
        Gate gate;
        int calls = 0;
        // The call is counted before the coroutine suspends, so the count can be checked straight
        // after the gesture. The task then stays open until the gate's signal is emitted.
        pull->setOnRefresh([&]() -> QCoro::Task<> {
            ++calls;
            co_await qCoro(&gate, &Gate::opened);
        });
        QSignalSpy started(pull, &PullToRefresh::refreshStarted);
        QSignalSpy finished(pull, &PullToRefresh::refreshFinished);
        QVERIFY(window.show());
        QWidget *viewport = area->viewport();
        const int trigger = pull->indicatorStyle().triggerDistance;
        QCOMPARE(pull->indicatorStyle().stroke, 2.5);

        if (gesture.startsWith(QLatin1String("touchpad"))) {
            // Twelve steps of 20 px make 240, three make 60. The first has to reach the trigger
            // distance after resistance, the second must fall short of it.
            const int steps = gesture.endsWith(QLatin1String("far")) ? 12 : 3;
            wheel(viewport, QPoint(), Qt::ScrollBegin, true);
            for (int i = 0; i < steps; ++i)
                wheel(viewport, QPoint(0, 20), Qt::ScrollUpdate, true);
            QVERIFY(pull->indicatorShown());
            // The pull counts at a fraction of the finger's travel, kResistance, measured against
            // the trigger distance and capped at 1.
            QCOMPARE(pull->pullProgress(), qMin(1.0, steps * 20 * PullToRefresh::kResistance / trigger));
            // The gesture ends here. After a short pull the indicator must be gone by the checks
            // below, which do not wait.
            wheel(viewport, QPoint(), Qt::ScrollEnd, true);
        } else if (gesture.startsWith(QLatin1String("wheel"))) {
            const int notches = gesture.endsWith(QLatin1Char('3')) ? 3 : 1;
            for (int i = 0; i < notches; ++i)
                wheel(viewport, QPoint(0, 120), Qt::NoScrollPhase, false);
            // A mouse wheel sends no end phase, so a pull that is too short can only relax after a
            // pause, and the test has to wait for that.
            if (notches == 1) {
                QVERIFY(pull->indicatorShown());
                QTRY_VERIFY(!pull->indicatorShown());  // the wheel rested: the pull relaxes
            }
        } else if (gesture.startsWith(QLatin1String("drag"))) {
            // Distances are multiples of the trigger: with a trigger of 80, far means 200 and
            // short 40, each reached in two equal moves.
            const double distance = gesture.endsWith(QLatin1String("far")) ? 2.5 * trigger : 0.5 * trigger;
            const QPointF start(viewport->width() / 2.0, 20);
            mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
            mouse(viewport, QEvent::MouseMove, start + QPointF(0, distance / 2), Qt::LeftButton);
            mouse(viewport, QEvent::MouseMove, start + QPointF(0, distance), Qt::LeftButton);
            QVERIFY(pull->indicatorShown());
            mouse(viewport, QEvent::MouseButtonRelease, start + QPointF(0, distance), Qt::NoButton);
        } else if (gesture == QLatin1String("scrolled")) {
            // Away from the top, a notch upwards has to scroll the content back instead of
            // pulling, so the bar must drop below 100.
            area->verticalScrollBar()->setValue(100);
            wheel(viewport, QPoint(0, 120), Qt::NoScrollPhase, false);
            QVERIFY(area->verticalScrollBar()->value() < 100);
        } else {
            pull->refresh();
        }

        QCOMPARE(started.size(), refreshes ? 1 : 0);
        QCOMPARE(calls, refreshes ? 1 : 0);
        QCOMPARE(pull->isRefreshing(), refreshes);
        // The rest of the test is about a running refresh, which these gestures never start.
        if (!refreshes) {
            QVERIFY(!pull->indicatorShown());
            return;
        }
        // The disc stays while the refresh runs; another pull or refresh() starts nothing.
        QVERIFY(pull->indicatorShown());
        QVERIFY(pull->indicator()->isVisible());
        pull->refresh();
        wheel(viewport, QPoint(0, 120), Qt::NoScrollPhase, false);
        QCOMPARE(calls, 1);
        // The gate is still closed, so the refresh cannot have ended yet.
        QCOMPARE(finished.size(), 0);

        Q_EMIT gate.opened();
        // The coroutine may resume from the event loop after the signal, so the end is waited for
        // instead of checked at once.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!pull->isRefreshing());
        QTRY_VERIFY(!pull->indicatorShown());
    }

    void pullIndicatorPaintsItsArc()
    {
        Window window;
        auto *area = new ScrollArea;
        area->setContent(new QLabel(QStringLiteral("line\n").repeated(50)));
        auto *pull = window.add(new PullToRefresh(area));
        Gate gate;
        // This refresh does nothing but wait for the gate, so the disc is still at rest in place
        // when the image is grabbed.
        pull->setOnRefresh([&]() -> QCoro::Task<> { co_await qCoro(&gate, &Gate::opened); });
        QVERIFY(window.show());
        pull->refresh();
        const RefreshIndicatorStyle st = pull->indicatorStyle();
        QWidget *disc = pull->indicator();
        // At rest the disc's centre is `displacement` + half its size below the top, in the middle.
        const QPoint centre = disc->mapTo(pull, QPoint(disc->width() / 2, st.displacement + st.size / 2));
        QCOMPARE(centre.x(), pull->width() / 2);
        const QImage shot = pull->grab().toImage();
        // The arc runs around the centre, so the centre itself shows the disc's background.
        QVERIFY(near(shot.pixelColor(centre), st.background));
        // The arc (animations off: a resting three-quarter arc) in the primary colour.
        bool arcSeen = false;
        // Searches the square of the disc's size around its centre and stops at the first hit. The
        // tolerance of 12 allows for the blended edges of a thin arc.
        for (int dx = -st.size / 2; dx < st.size / 2 && !arcSeen; ++dx)
            for (int dy = -st.size / 2; dy < st.size / 2 && !arcSeen; ++dy)
                arcSeen = near(shot.pixelColor(centre + QPoint(dx, dy)), st.color, 12);
        QVERIFY(arcSeen);
        Q_EMIT gate.opened();
        QTRY_VERIFY(!pull->isRefreshing());  // the refresh resumes from the event loop: let it end
    }
};

// Creates the application and runs the slots. Gate and the test class are both Q_OBJECT classes
// defined in this source file, hence the moc include below.
QTEST_MAIN(TestKitControls)
#include "tst_kit_controls.moc"
