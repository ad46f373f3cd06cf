/*
 * Reduces hover, press and keyboard focus to one tint opacity and asks for a repaint when one of
 * them changes. Widget events caught by the filter go through the same setters that the owner of a
 * painted element calls, and a setter given the value it already holds does nothing. Only hover is
 * animated; press and focus take effect at once.
 */
#include "core/ui/state_layer.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

StateLayer::StateLayer(QWidget *owner) : QObject(owner), _owner(owner)
{
    _repaint = [owner] { owner->update(); };
    owner->setAttribute(Qt::WA_Hover);
    owner->installEventFilter(this);
}

StateLayer::StateLayer(QObject *parent, std::function<void()> repaint) : QObject(parent), _repaint(std::move(repaint)) {}

void StateLayer::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    const double target = hovered ? 1.0 : 0.0;
    // Starts from the value showing now, so a pointer that leaves halfway through the fade turns
    // it back without a jump. With no fade running, value() gives the opposite end: entering runs
    // from 0 to 1.
    _hover.start([this] { changed(); }, _hover.value(1.0 - target), target, kHoverFadeMs, easing::standard());
}

void StateLayer::setPressed(bool pressed)
{
    if (pressed == _pressed)
        return;
    _pressed = pressed;
    changed();
}

void StateLayer::setKeyboardFocus(bool focused)
{
    if (focused == _keyboardFocus)
        return;
    _keyboardFocus = focused;
    changed();
}

void StateLayer::reset()
{
    // Stopping the fade drops the hover tint at once instead of fading it out. Keyboard focus is
    // left as it is.
    _hover.stop();
    const bool was = _hovered || _pressed;
    _hovered = _pressed = false;
    if (was)
        changed();
}

double StateLayer::opacity() const
{
    // The levels combine by maximum, not by sum: a full hover (0.08) with a press gives 0.12, not
    // 0.20.
    double layer = _hover.value(_hovered ? 1.0 : 0.0) * kHoverOpacity;
    if (_pressed)
        layer = qMax(layer, kPressOpacity);
    if (_keyboardFocus)
        layer = qMax(layer, kFocusOpacity);
    return layer;
}

void StateLayer::paint(QPainter &painter, const QPainterPath &shape, const QColor &tint) const
{
    const double layer = opacity();
    if (layer <= 0)
        return;
    QColor c = tint;
    c.setAlphaF(c.alphaF() * layer);
    painter.fillPath(shape, c);
}

void StateLayer::paintFocusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &color) const
{
    if (!_keyboardFocus)
        return;
    // A pen is centred on its path, so moving in by half its width (1) keeps the whole stroke
    // inside `rect`.
    const double inset = kFocusRingWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
                            qMax(0.0, radius - inset));
    painter.restore();
}

bool StateLayer::isKeyboardReason(int focusReason)
{
    return focusReason == Qt::TabFocusReason || focusReason == Qt::BacktabFocusReason
        || focusReason == Qt::ShortcutFocusReason;
}

bool StateLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _owner)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (_owner->isEnabled())
            setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        setPressed(false);
        break;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, which would otherwise show no press.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && _owner->isEnabled())
            setPressed(true);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            setPressed(false);
        break;
    case QEvent::FocusIn:
        setKeyboardFocus(isKeyboardReason(static_cast<QFocusEvent *>(event)->reason()));
        break;
    case QEvent::FocusOut:
        setKeyboardFocus(false);
        setPressed(false);
        break;
    case QEvent::EnabledChange:
        if (!_owner->isEnabled())
            reset();
        break;
    default:
        break;
    }
    // Never consumes the event: the owner's own handlers still run after this.
    return false;
}

void StateLayer::changed()
{
    if (_repaint)
        _repaint();
}
