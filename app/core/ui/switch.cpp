/*
 * Draws an on/off switch that does not flip itself on input. A click, Space, Enter or an
 * accessibility action ends in requestToggle(), which only emits the wanted value; the look
 * changes once setValue() is called. The stored value changes at once while the handle position
 * runs after it, and painting blends colours, outline and handle size from that position. Hover,
 * mouse press and focus come from the StateLayer, whose event filter sees events before the
 * handlers here.
 */
#include "core/ui/switch.h"

#include "core/theme/theme_scope.h"
#include "core/ui/accessible_factory.h"
#include "core/ui/key_events.h"
#include "core/ui/state_layer.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The focus ring stands this far outside the track.
constexpr double kRingOffset = 2;

// A check box to assistive technology: checkable, checked while on; its actions only ask.
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(Switch *control) : QAccessibleWidget(control, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->value();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // Both names do the same. The reported state stays as it was until setValue() is called.
        if (name == toggleAction() || name == pressAction())
            control()->requestToggle();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    Switch *control() const { return static_cast<Switch *>(widget()); }
};

QAccessibleInterface *switchFactory(const QString &, QObject *object)
{
    if (auto *control = qobject_cast<Switch *>(object))
        return new SwitchAccessible(control);
    // Null tells Qt to go on to the other accessibility factories.
    return nullptr;
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    return lerpColor(a, b, qBound(0.0, t, 1.0));
}

} // namespace

Switch::Switch(QWidget *parent, StyleFn<SwitchStyle> style) : QWidget(parent), _style(std::move(style))
{
    installAccessibleFactory(switchFactory);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _state = new StateLayer(this);
    // The size hint is computed from the theme's style, so the layout has to ask for it again.
    followTheme(this, [this] { updateGeometry(); });
}

void Switch::setValue(bool on, bool animate)
{
    if (on == _value)
        return;
    // Read before _value changes: at rest the position is derived from _value and would already be
    // the target. A flip made while the handle is at 0.3 starts from 0.3.
    const double from = handlePosition();
    _value = on;
    if (animate)
        _travel.start([this] { update(); }, from, on ? 1.0 : 0.0, switchStyle().durationMs, easing::standard());
    else
        _travel.stop();
    update();
    // The flag set here names which state changed, not its new value. A listener reads that from
    // state(), so _value must be stored by now.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void Switch::requestToggle()
{
    if (isEnabled())
        Q_EMIT toggleRequested(!_value);
}

SwitchStyle Switch::switchStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().switchStyle;
}

void Switch::setStyleFn(StyleFn<SwitchStyle> style)
{
    _style = std::move(style);
    updateGeometry();
    update();
}

QSize Switch::sizeHint() const
{
    const SwitchStyle st = switchStyle();
    // Room for the round state layer at either end and for the focus ring around the track.
    const int sideRoom = qMax((st.stateLayerSize - st.trackHeight) / 2, int(kRingOffset + 2));
    // For example, a 40 px state layer on a 52 by 32 track needs 4 px on each side, for layer and
    // ring alike: 60 by 48.
    return QSize(st.trackWidth + 2 * sideRoom, qMax(st.stateLayerSize, st.trackHeight) + 8);
}

double Switch::handlePosition() const
{
    return _travel.value(_value ? 1.0 : 0.0);
}

QRectF Switch::trackRect() const
{
    const SwitchStyle st = switchStyle();
    return QRectF((width() - st.trackWidth) / 2.0, (height() - st.trackHeight) / 2.0, st.trackWidth, st.trackHeight);
}

void Switch::paintEvent(QPaintEvent *)
{
    const SwitchStyle st = switchStyle();
    const bool enabled = isEnabled();
    const double pos = handlePosition();
    const QRectF track = trackRect();
    const double radius = track.height() / 2;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Track: the off look (outlined) fades into the on look (filled) as the handle travels.
    const QColor trackOff = enabled ? st.trackOff : st.disabledTrackOff;
    const QColor trackOn = enabled ? st.trackOn : st.disabledTrackOn;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    p.fillPath(trackPath, blend(trackOff, trackOn, pos));
    if (pos < 1) {
        QColor outline = enabled ? st.trackOutlineOff : st.disabledHandleOff;
        outline.setAlphaF(outline.alphaF() * (1 - pos));
        // Inset by half the pen width, so the outline stays within the filled track.
        const double half = st.outlineWidth / 2;
        p.setPen(QPen(outline, st.outlineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(half, half, -half, -half), radius - half, radius - half);
    }

    // Handle: its centre travels between the two ends; it is larger when on and when pressed.
    const double endInset = track.height() / 2;
    // A 52 by 32 track starting at x = 4 has an inset of 16: the centre runs from 20 (off) to 40
    // (on).
    const QPointF centre(track.left() + endInset + pos * (track.width() - 2 * endInset), track.center().y());
    // The state layer learns of presses from the mouse only, so a held Space is added here.
    const bool pressed = _state->pressed() || _spaceDown;
    double diameter = st.handleOffSize + pos * (st.handleOnSize - st.handleOffSize);
    if (pressed && enabled)
        diameter = st.handlePressedSize;

    // Painted before the handle, so the handle lies on top. The tint is picked by _value, not by
    // position: it switches at once while the handle still travels.
    if (enabled) {
        QPainterPath halo;
        halo.addEllipse(centre, st.stateLayerSize / 2.0, st.stateLayerSize / 2.0);
        _state->paint(p, halo, _value ? st.stateLayerOn : st.stateLayerOff);
    }

    QColor handle;
    if (!enabled)
        handle = blend(st.disabledHandleOff, st.disabledHandleOn, pos);
    else if (_state->hovered() || pressed)
        handle = blend(st.handleHoverOff, st.handleHoverOn, pos);
    else
        handle = blend(st.handleOff, st.handleOn, pos);
    p.setPen(Qt::NoPen);
    p.setBrush(handle);
    p.drawEllipse(centre, diameter / 2, diameter / 2);

    // The rectangle stands 3 px outside the track and paintFocusRing() moves its 2 px pen in by 1,
    // so the stroke is centred kRingOffset (2) from the track.
    if (enabled)
        _state->paintFocusRing(p, track.adjusted(-kRingOffset - 1, -kRingOffset - 1, kRingOffset + 1, kRingOffset + 1),
                               radius + kRingOffset + 1, st.focusRing);
}

void Switch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Accepting keeps the press from passing on to the parent widget; the state layer has
        // already recorded it.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        // The release arrives here even when the pointer has been dragged off, so letting go
        // outside cancels the click.
        if (rect().contains(event->position().toPoint()))
            requestToggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Switch::keyPressEvent(QKeyEvent *event)
{
    const bool plain = isPlainKey(event);
    if (event->key() == Qt::Key_Space && plain) {
        // Repeats of a held Space are accepted but change nothing; the request is made once, on
        // release.
        if (!event->isAutoRepeat()) {
            _spaceDown = true;
            // Using a key brings up the focus look even if the focus came from a click.
            _state->setKeyboardFocus(true);
            update();
        }
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        // Unlike Space, Enter asks on the key press and has no held look.
        _state->setKeyboardFocus(true);
        event->accept();
        requestToggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Switch::keyReleaseEvent(QKeyEvent *event)
{
    // Requires _spaceDown, so a Space pressed while another widget had the focus does not toggle
    // this one on release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && _spaceDown) {
        _spaceDown = false;
        update();
        event->accept();
        requestToggle();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
