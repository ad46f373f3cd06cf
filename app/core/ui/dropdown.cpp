/*
 * Shows the current choice in a closed control and, on demand, a layer over the whole window with
 * one row per choice. openMenu() creates the layer, and every way of closing it goes through
 * DropdownMenu::finish(), which reports back to menuFinished() once. A choice is only handed on
 * from there; the shown index changes when the owner sets it. The highlight is not stored
 * anywhere: it is the keyboard focus of a row. Accessible interfaces for the control, menu and
 * rows come from one factory and read their state from the live widgets.
 */
#include "core/ui/dropdown.h"

#include "core/theme/theme_scope.h"
#include "core/ui/accessible_factory.h"
#include "core/ui/icon.h"
#include "core/ui/key_events.h"
#include "core/ui/state_layer.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// One choice of an open menu: a focusable row; the focused row is the highlighted one.
class MenuRow : public QAbstractButton {
public:
    MenuRow(DropdownMenu *menu, int index, const QString &label, bool current)
        : QAbstractButton(menu), _menu(menu), _index(index), _current(current)
    {
        setText(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        _state = new StateLayer(this);
        // Reached by the mouse, by Space, which QAbstractButton turns into a click, and by click()
        // from the accessible action.
        connect(this, &QAbstractButton::clicked, this, [this] { _menu->finish(_index); });
    }

    bool isCurrent() const { return _current; }
    int index() const { return _index; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MenuStyle st = currentTheme().menu;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        _state->paint(p, shape, st.stateLayer);
        QFont font = st.item.font;
        if (_current)
            font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(_current ? st.selectedItem : st.item.color);
        // The text is elided to the same padded box it is drawn in, so a long label ends in an
        // ellipsis before the right padding.
        const QRectF textBox = QRectF(rect()).adjusted(st.itemPaddingX, 0, -st.itemPaddingX, 0);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    }

    // The highlighted row carries the focus layer whatever moved the focus there: the menu opens
    // on the current choice without a keyboard focus reason.
    void focusInEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusInEvent(event);
        _state->setKeyboardFocus(true);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return and Enter are handled here so that they choose the row; with a key that is
            // not plain, the event goes on to the base class.
            if (isPlainKey(event)) {
                event->accept();
                _menu->finish(_index);
                return;
            }
            break;
        case Qt::Key_Up:
            // The ends hold, with no wrapping: Up on row 0 asks for row 0 again, and with 5 rows
            // Down on row 4 gives min(4, 5) = 4.
            _menu->setHighlighted(qMax(0, _index - 1));
            event->accept();
            return;
        case Qt::Key_Down:
            _menu->setHighlighted(qMin(int(_menu->items().size()) - 1, _index + 1));
            event->accept();
            return;
        case Qt::Key_Home:
        case Qt::Key_PageUp:
            _menu->setHighlighted(0);
            event->accept();
            return;
        case Qt::Key_End:
        case Qt::Key_PageDown:
            _menu->setHighlighted(int(_menu->items().size()) - 1);
            event->accept();
            return;
        // Tab and Backtab get here because focusNextPrevChild() refuses the move: QWidget::event()
        // tries that first and passes the key on only when it fails.
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            event->accept();
            _menu->finish(std::nullopt);
            return;
        default:
            break;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // Tab closes the menu instead of walking out of it.
    bool focusNextPrevChild(bool) override { return false; }

private:
    DropdownMenu *_menu;
    int _index;
    bool _current;
    StateLayer *_state = nullptr;
};

// The control: a combo box to assistive technology, whose value is the shown label.
class DropdownAccessible : public QAccessibleWidget {
public:
    explicit DropdownAccessible(DropdownBase *control) : QAccessibleWidget(control, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return control()->currentLabel();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        // Derived from the menu pointer, so it agrees with the control as soon as menuFinished()
        // has cleared that pointer, before the menu object itself is deleted.
        s.expanded = control()->menu() != nullptr;
        s.collapsed = !s.expanded;
        return s;
    }

    QStringList actionNames() const override
    {
        // Both names lead to openMenu(), so a client that knows only the press action can open the
        // menu as well.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            control()->openMenu();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    DropdownBase *control() const { return static_cast<DropdownBase *>(widget()); }
};

// A menu row: a menu item, checked when it is the shown choice.
class MenuRowAccessible : public QAccessibleWidget {
public:
    explicit MenuRowAccessible(MenuRow *row) : QAccessibleWidget(row, QAccessible::MenuItem) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<MenuRow *>(widget())->isCurrent();
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<MenuRow *>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// The cast to MenuRow rests on rows being the only buttons placed directly in a DropdownMenu.
// Another kind of button with that parent would be taken for a row, so it would need its own check
// first.
QAccessibleInterface *dropdownFactory(const QString &, QObject *object)
{
    if (auto *control = qobject_cast<DropdownBase *>(object))
        return new DropdownAccessible(control);
    if (auto *menu = qobject_cast<DropdownMenu *>(object))
        return new QAccessibleWidget(menu, QAccessible::PopupMenu);
    // MenuRow has no meta-object of its own: recognise it by its parent.
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && qobject_cast<DropdownMenu *>(button->parent()))
        return new MenuRowAccessible(static_cast<MenuRow *>(button));
    // Null means the object is not one of ours, which leaves it to Qt's other factories.
    return nullptr;
}

void paintShadow(QPainter &p, const QRectF &box, double radius, const QColor &shadow, int blur)
{
    // A soft shadow from stacked translucent outlines, densest near the panel, a little lower.
    if (blur <= 0 || shadow.alpha() == 0)
        return;
    p.save();
    p.setPen(Qt::NoPen);
    const QRectF base = box.translated(0, blur / 4.0);
    // The outlines are filled from the widest inwards and overlap, so the opacity adds up towards
    // the panel. With blur 4, t runs 0.2, 0.4, 0.6, 0.8, and the layers get 0.025, 0.1, 0.225 and
    // 0.4 of the shadow's own alpha.
    for (int i = blur; i >= 1; --i) {
        QColor c = shadow;
        const double t = 1.0 - double(i) / (blur + 1);
        c.setAlphaF(shadow.alphaF() * t * t / blur * 2.5);
        p.setBrush(c);
        p.drawRoundedRect(base.adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    p.restore();
}

} // namespace

// ---- DropdownBase ----

DropdownBase::DropdownBase(QWidget *parent) : QWidget(parent)
{
    installAccessibleFactory(dropdownFactory);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _state = new StateLayer(this);
    // The size hint depends on the theme's font and paddings, so layouts have to ask for it again.
    followTheme(this, [this] { updateGeometry(); });
}

QString DropdownBase::currentLabel() const
{
    return _current >= 0 && _current < _labels.size() ? _labels[_current] : QString();
}

void DropdownBase::setLabels(QStringList labels, int current)
{
    _labels = std::move(labels);
    // An index outside the new labels becomes -1, which shows an empty label.
    _current = current >= 0 && current < _labels.size() ? current : -1;
    // Done after the new labels and index are stored, because finish() emits menuClosed() before
    // it returns and its listeners should find the new state.
    if (_menu)
        _menu->finish(std::nullopt);  // its rows are stale
    updateGeometry();
    update();
}

// Emits no activated(), so an owner may call it from its own handler for a choice without starting
// a loop. An index out of range shows no choice, and setting the shown index again does nothing,
// not even an accessibility event.
void DropdownBase::setCurrentIndex(int index)
{
    const int next = index >= 0 && index < _labels.size() ? index : -1;
    if (next == _current)
        return;
    _current = next;
    update();
    QAccessibleValueChangeEvent event(this, currentLabel());
    QAccessible::updateAccessibility(&event);
}

DropdownStyle DropdownBase::dropdownStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().dropdown;
}

void DropdownBase::setStyleFn(StyleFn<DropdownStyle> style)
{
    _style = std::move(style);
    updateGeometry();
    update();
}

MenuStyle DropdownBase::menuStyle() const
{
    return _menuStyle ? _menuStyle(currentTheme()) : currentTheme().menu;
}

void DropdownBase::setMenuStyleFn(StyleFn<MenuStyle> style)
{
    // The control does not draw with this style, so it needs no update; the menu asks menuStyle()
    // when it lays itself out and paints.
    _menuStyle = std::move(style);
}

QSize DropdownBase::sizeHint() const
{
    // As wide as the widest choice, so the control keeps its size whatever is chosen.
    const DropdownStyle st = dropdownStyle();
    const QFontMetricsF metrics(st.text.font);
    double widest = 0;
    for (const QString &label : _labels)
        widest = qMax(widest, metrics.horizontalAdvance(label));
    // Rounded up so the widest label is not elided: paddings 12 and 8, a label of 80.3, gap 4 and
    // icon 24 make 128.3, so 129.
    return QSize(qCeil(st.paddingLeft + widest + st.iconGap + st.iconSize + st.paddingRight), st.height);
}

QSize DropdownBase::minimumSizeHint() const
{
    const DropdownStyle st = dropdownStyle();
    // Leaves room for the arrow and paddings only; in a control that narrow the label is elided.
    return QSize(st.paddingLeft + st.iconSize + st.paddingRight, st.height);
}

void DropdownBase::openMenu()
{
    if (_menu || !isEnabled() || _labels.isEmpty() || !window())
        return;
    // Without a current choice the first row is highlighted, so the arrow keys have a row to start
    // from.
    _menu = new DropdownMenu(this, _current >= 0 ? _current : 0);
    update();
    QAccessibleEvent event(this, QAccessible::StateChanged);
    QAccessible::updateAccessibility(&event);
    Q_EMIT menuOpened();
}

// Called by finish() while the menu object still exists, as its deletion is deferred. The order
// matters: the pointer is cleared first, so that listeners see a closed control and may open a
// menu again, and the choice is reported only after the focus is back and menuClosed() is out.
// activated() comes before the typed callback run by choose().
void DropdownBase::menuFinished(std::optional<int> chosen)
{
    _menu = nullptr;
    // The focus comes back to the control, as after a native pop-up.
    setFocus(Qt::PopupFocusReason);
    update();
    Q_EMIT menuClosed();
    if (chosen) {
        Q_EMIT activated(*chosen);
        choose(*chosen);
    }
}

void DropdownBase::paintEvent(QPaintEvent *)
{
    const DropdownStyle st = dropdownStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, st.radius, st.radius);
    if (isEnabled()) {
        _state->paint(p, shape, st.stateLayer);
        // While the menu is open the control keeps a pressed look.
        if (_menu && !_state->pressed() && !_state->keyboardFocus()) {
            // Added only when the state layer shows neither a press nor keyboard focus, so that
            // the two tints do not pile up.
            QColor c = st.stateLayer;
            c.setAlphaF(c.alphaF() * StateLayer::kPressOpacity);
            p.fillPath(shape, c);
        }
    }

    const QColor fg = isEnabled() ? st.text.color : st.disabledText;
    // Laid out from the right: the arrow takes its place first and the label gets what is left. At
    // the width of 129 from the sizeHint() example the icon starts at 129 - 8 - 24 = 97 and the
    // text box is 97 - 4 - 12 = 81 wide, enough for 80.3.
    const QRectF iconBox(box.right() - st.paddingRight - st.iconSize, box.center().y() - st.iconSize / 2.0, st.iconSize,
                         st.iconSize);
    icons::expandMore.paint(p, iconBox, st.iconSize, isEnabled() ? st.icon : st.disabledText);
    const QRectF textBox(box.left() + st.paddingLeft, box.top(), iconBox.left() - st.iconGap - box.left() - st.paddingLeft,
                         box.height());
    p.setFont(st.text.font);
    p.setPen(fg);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(st.text.font).elidedText(currentLabel(), Qt::ElideRight, textBox.width()));

    if (isEnabled())
        _state->paintFocusRing(p, box, st.radius, st.focusRing);
}

void DropdownBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Opens on release inside the control, so a press can still be called off by sliding away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        openMenu();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DropdownBase::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down must carry Alt and no other modifier, while a bare Down is passed on to the base
    // class.
    const bool opens = ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                        && isPlainKey(event))
        || (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
    if (opens) {
        event->accept();
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- DropdownMenu ----

DropdownMenu::DropdownMenu(DropdownBase *owner, int highlighted) : QWidget(owner->window()), _owner(owner)
{
    setAccessibleName(owner->accessibleName());
    // The layer itself takes no focus; its rows do, and highlighted() relies on that.
    setFocusPolicy(Qt::NoFocus);
    // The rows are made before show(), which shows them along with the layer; children added to a
    // visible parent stay hidden until shown themselves. Row order is label order, so a row's
    // index is the choice's index.
    const QStringList labels = owner->labels();
    for (int i = 0; i < labels.size(); ++i)
        _items.append(new MenuRow(this, i, labels[i], i == owner->currentIndex()));
    // Resizing and deactivation are events of the window, not of this child, so they have to be
    // watched there. finish() takes the filter off again.
    window()->installEventFilter(this);
    place();
    show();
    raise();
    setHighlighted(highlighted);
}

int DropdownMenu::highlighted() const
{
    for (int i = 0; i < _items.size(); ++i)
        if (_items[i]->hasFocus())
            return i;
    return -1;
}

void DropdownMenu::setHighlighted(int index)
{
    if (index >= 0 && index < _items.size())
        _items[index]->setFocus(Qt::OtherFocusReason);
}

// May be called again while closing is under way, for instance by an event that hiding sets off,
// so the flag is set before anything else and only the first call reports. Deletion is deferred
// because the call often comes from a row's own click or key handler, and the row is a child of
// this menu. The menu is hidden before the owner takes the focus back. The owner pointer is null
// if the control was destroyed first, and then nobody is told.
void DropdownMenu::finish(std::optional<int> chosen)
{
    if (_finished)
        return;
    _finished = true;
    if (QWidget *w = window())
        w->removeEventFilter(this);
    hide();
    deleteLater();
    if (_owner)
        _owner->menuFinished(chosen);
}

void DropdownMenu::place()
{
    QWidget *w = window();
    // Covering the window from (0, 0) makes the layer's coordinates equal to the window's, so
    // _panel, the anchor and mouse positions can be compared directly.
    setGeometry(w->rect());
    if (!_owner)
        return;
    const MenuStyle st = _owner->menuStyle();
    const QFontMetricsF regular(st.item.font);
    QFont bold = st.item.font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetricsF semiBold(bold);
    double widest = 0;
    // Measured in both weights because the current row is drawn in DemiBold and the others in the
    // item font; either may be the widest.
    for (const QString &label : _owner->labels())
        widest = qMax(widest, qMax(regular.horizontalAdvance(label), semiBold.horizontalAdvance(label)));

    const QRect anchor(_owner->mapTo(w, QPoint(0, 0)), _owner->size());
    const int width = qBound(qMax(st.minWidth, anchor.width()), qCeil(widest) + 2 * st.itemPaddingX + 1, st.maxWidth);
    const int height = int(_items.size()) * st.itemHeight + 2 * st.paddingY;
    const QRect area = rect().adjusted(st.margin, st.margin, -st.margin, -st.margin);

    // Below the control, its left edges lined up; above it when there is no room below; always
    // inside the window.
    int x = anchor.left();
    // QRect::right() is the last pixel inside, hence the + 1. With the area from 8 to 391, a menu
    // 200 wide at x = 250 would end at 450, past 392, and moves to 192.
    if (x + width > area.right() + 1)
        x = area.right() + 1 - width;
    x = qMax(x, area.left());
    int y = anchor.bottom() + 1 + st.gap;
    // Flips only if the menu fits above. With the area from 8 to 591, a control from 510 to 549,
    // gap 4 and height 200, y = 554 would end at 754, so the menu goes to 510 - 4 - 200 = 306.
    if (y + height > area.bottom() + 1 && anchor.top() - st.gap - height >= area.top())
        y = anchor.top() - st.gap - height;
    // If it fits on neither side, the menu slides up over the control. For one taller than the
    // area the inner qMax() keeps the bounds in order, and the menu starts at the area's top.
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() + 1 - height));
    _panel = QRect(x, y, qMin(width, area.width()), height);
    for (int i = 0; i < _items.size(); ++i)
        _items[i]->setGeometry(_panel.left(), _panel.top() + st.paddingY + i * st.itemHeight, _panel.width(),
                               st.itemHeight);
}

void DropdownMenu::paintEvent(QPaintEvent *)
{
    if (!_owner)
        return;
    const MenuStyle st = _owner->menuStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, QRectF(_panel), st.radius, st.shadow, st.shadowBlur);
    p.setBrush(st.background);
    if (st.outline.width > 0 && st.outline.color.alpha() > 0) {
        // A pen is centred on its path, so the path moves in by half its width and the radius
        // shrinks with it: a 1 px outline is drawn on a path 0.5 px in and its outer edge meets
        // the panel's.
        const double half = st.outline.width / 2;
        p.setPen(QPen(st.outline.color, st.outline.width));
        p.drawRoundedRect(QRectF(_panel).adjusted(half, half, -half, -half), st.radius - half, st.radius - half);
    } else {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(_panel), st.radius, st.radius);
    }
}

// Rows receive their own presses; one on the panel's padding lands here and leaves the menu open.
void DropdownMenu::mousePressEvent(QMouseEvent *event)
{
    // A press outside the panel closes the menu and is used up.
    event->accept();
    if (!_panel.contains(event->position().toPoint()))
        finish(std::nullopt);
}

// Keys arrive here from the focused row when it ignores them, as Qt passes an ignored key event to
// the parent widget.
void DropdownMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        finish(std::nullopt);
        return;
    }
    event->accept();  // nothing typed into a menu reaches the page beneath
}

bool DropdownMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The window changed size: the anchor moved, so the menu goes (as a native pop-up would).
    if (watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::WindowDeactivate))
        finish(std::nullopt);
    // The event is only observed, not consumed, so the window still handles its own resize or
    // deactivation.
    return QWidget::eventFilter(watched, event);
}
