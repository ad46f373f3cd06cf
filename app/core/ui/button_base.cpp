/*
 * Measures, paints and operates the button its subclasses share. Size and paint ask buttonStyle()
 * afresh, so a new theme needs just a layout request and a repaint, both arranged through
 * followTheme(). Presses run through QAbstractButton, whose pressed and released signals drive the
 * state layer. Resting is a second way of being off, beside disabled: the input handlers swallow
 * presses and the paint uses the disabled colours, while the widget stays enabled for Qt.
 */
#include "core/ui/button_base.h"

#include "core/theme/theme_scope.h"
#include "core/ui/key_events.h"
#include "core/ui/state_layer.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ButtonBase::ButtonBase(const QString &text, StyleFn<ButtonStyle> style, QWidget *parent)
    : QAbstractButton(parent), _style(std::move(style))
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _state = new StateLayer(this);
    // Space presses it too, not only the mouse.
    connect(this, &QAbstractButton::pressed, _state, [this] { _state->setPressed(true); });
    connect(this, &QAbstractButton::released, _state, [this] { _state->setPressed(false); });
    // The callback also runs right now, inside the constructor, so it must not read buttonStyle():
    // defaultStyle() is pure virtual until the subclass is built.
    followTheme(this, [this] { updateGeometry(); });
}

ButtonStyle ButtonBase::buttonStyle() const
{
    return _style ? _style(currentTheme()) : defaultStyle(currentTheme());
}

void ButtonBase::setStyleFn(StyleFn<ButtonStyle> style)
{
    _style = std::move(style);
    updateGeometry();
    update();
}

void ButtonBase::setLeadingIcon(Icon icon)
{
    _icon = icon;
    updateGeometry();
    update();
}

void ButtonBase::setResting(bool resting)
{
    if (_resting == resting)
        return;
    _resting = resting;
    if (resting) {
        // Drops a press under way without a click. setDown() emits no released signal, so the
        // state layer is cleared by hand.
        setDown(false);
        _state->setPressed(false);
    }
    setCursor(isEnabled() && !resting ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ButtonBase::setLabelShown(bool shown)
{
    // The size hint still counts the label, so the button keeps its width while something else is
    // drawn in its place.
    _labelShown = shown;
    update();
}

QSize ButtonBase::sizeHint() const
{
    const ButtonStyle st = buttonStyle();
    const QFontMetricsF metrics(st.font);
    double width = metrics.horizontalAdvance(text()) + 2 * st.paddingX;
    if (!_icon.isNull())
        width += st.iconSize + st.iconGap;
    // A text 60 wide with paddingX 24, an icon of 18 and a gap of 8 needs 60 + 48 + 26 = 134; a
    // larger minWidth wins.
    return QSize(qMax(st.minWidth, qCeil(width)), st.height);
}

QSize ButtonBase::minimumSizeHint() const
{
    const ButtonStyle st = buttonStyle();
    return QSize(st.minWidth, st.height);
}

void ButtonBase::paintEvent(QPaintEvent *)
{
    const ButtonStyle st = buttonStyle();
    const bool enabled = isEnabled() && !_resting;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(rect());
    // Half the height is the roundest possible end: at height 40 a radius of 100 becomes 20.
    const double radius = qMin(st.radius, box.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    p.fillPath(shape, enabled ? st.background : st.disabledBackground);
    if (enabled)
        _state->paint(p, shape, st.stateLayer);

    const BorderSide outline = enabled ? st.outline : st.disabledOutline;
    if (outline.width > 0 && outline.color.alpha() > 0) {
        // A pen straddles its path, so the path is moved in by half the width to keep the outline
        // inside the widget. Width 2 moves it by 1 and turns radius 20 into 19, concentric with
        // the fill.
        const double half = outline.width / 2;
        p.setPen(QPen(outline.color, outline.width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
    }
    if (enabled || _resting)  // a resting button keeps the focus, so it shows where it is
        _state->paintFocusRing(p, box, radius, st.focusRing);

    if (!_labelShown)
        return;
    const QColor fg = enabled ? st.foreground : st.disabledForeground;
    const QFontMetricsF metrics(st.font);
    const double textWidth = metrics.horizontalAdvance(text());
    const double contentWidth = textWidth + (_icon.isNull() ? 0 : st.iconSize + st.iconGap);
    double x = box.center().x() - contentWidth / 2;
    if (!_icon.isNull()) {
        _icon.paint(p, QRectF(x, box.center().y() - st.iconSize / 2.0, st.iconSize, st.iconSize), st.iconSize, fg);
        x += st.iconSize + st.iconGap;
    }
    p.setFont(st.font);
    p.setPen(fg);
    // Half the right padding is lent to the text, so rounding does not elide a label that fits. At
    // its natural width, a text of 60 with paddingX 24 has box 108, x 24 and 72 available.
    const double available = box.right() - x - st.paddingX / 2.0;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, available);
    // Centred like a QLabel's line, so a button's label and a label beside it share a baseline.
    p.drawText(QRectF(x, box.top(), available, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void ButtonBase::keyPressEvent(QKeyEvent *event)
{
    // Accepting the event keeps it from the parent, where Enter could set off something else.
    // Other keys, such as Tab, take the usual way, since a resting button can still hold the
    // focus.
    if (_resting && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    if (isPlainEnter(event)) {
        _state->setKeyboardFocus(true);
        // Shows the press briefly and then clicks, with the same signals as a mouse press, so the
        // state layer follows.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ButtonBase::keyReleaseEvent(QKeyEvent *event)
{
    // Also catches the release of a Space that went down before the button began to rest.
    if (_resting && event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void ButtonBase::mousePressEvent(QMouseEvent *event)
{
    if (_resting) {
        // Accepted so that the click does not fall through to the widget behind.
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ButtonBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The cursor depends on two flags; this covers the enabled one, setResting() the other.
        setCursor(isEnabled() && !_resting ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAbstractButton::changeEvent(event);
}
