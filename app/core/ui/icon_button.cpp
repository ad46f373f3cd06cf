/*
 * Draws a round button from an icon glyph, a state layer and a focus ring, resolving its style
 * against the current theme at each paint. Tooltip and shortcut hint both go through applyTooltip,
 * which keeps the hover text and the accessible texts in step. QAbstractButton's pressed and
 * released signals drive the state layer, and plain Enter is turned into an animated click that
 * takes the same path.
 */
#include "core/ui/icon_button.h"

#include "core/theme/theme_scope.h"
#include "core/ui/key_events.h"
#include "core/ui/state_layer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

IconButton::IconButton(Icon icon, const QString &tooltip, QWidget *parent, StyleFn<IconButtonStyle> style)
    : QAbstractButton(parent), _icon(icon), _style(std::move(style))
{
    setTooltip(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _state = new StateLayer(this);
    connect(this, &QAbstractButton::pressed, _state, [this] { _state->setPressed(true); });
    connect(this, &QAbstractButton::released, _state, [this] { _state->setPressed(false); });
    // The button's size comes from the theme's style, so a new theme may need a new layout.
    followTheme(this, [this] { updateGeometry(); });
}

void IconButton::setIcon(Icon icon)
{
    _icon = icon;
    update();
}

void IconButton::setTooltip(const QString &tooltip)
{
    _tooltip = tooltip;
    applyTooltip();
}

void IconButton::setShortcutHint(const QKeySequence &keys)
{
    _shortcutHint = keys;
    applyTooltip();
}

void IconButton::applyTooltip()
{
    // The keys in the platform's words, translated with the toolkit's texts ("Alt+Left").
    const QString keys = _shortcutHint.toString(QKeySequence::NativeText);
    // The two-argument arg() fills both places in one pass, so a tooltip that itself contains %2
    // stays intact.
    setToolTip(keys.isEmpty() ? _tooltip : QStringLiteral("%1 (%2)").arg(_tooltip, keys));
    setAccessibleName(_tooltip);
    setAccessibleDescription(keys);
}

void IconButton::setColorOverride(std::optional<QColor> color)
{
    _colorOverride = std::move(color);
    update();
}

IconButtonStyle IconButton::iconButtonStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().iconButton;
}

void IconButton::setStyleFn(StyleFn<IconButtonStyle> style)
{
    // A style carries the size as well as the colours, hence both a new layout and a repaint.
    _style = std::move(style);
    updateGeometry();
    update();
}

QSize IconButton::sizeHint() const
{
    const int size = iconButtonStyle().size;
    return QSize(size, size);
}

void IconButton::paintEvent(QPaintEvent *)
{
    const IconButtonStyle st = iconButtonStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const double d = qMin(box.width(), box.height());
    // The largest centred circle: a 40 x 30 widget gets a diameter of 30, starting 5 from the
    // left.
    const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    // The disabled colour wins over the override, so a destructive action also looks disabled.
    const QColor fg = !isEnabled() ? st.disabledColor : _colorOverride.value_or(st.color);

    if (isEnabled()) {
        QPainterPath shape;
        shape.addEllipse(circle);
        // The override tints the state layer too, so it matches the icon.
        _state->paint(p, shape, _colorOverride.value_or(st.stateLayer));
        _state->paintFocusRing(p, circle, d / 2, st.focusRing);
    }
    _icon.paint(p, circle, st.iconSize, fg);
}

void IconButton::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEnter(event)) {
        _state->setKeyboardFocus(true);
        // animateClick goes down and up again, so the state layer sees a press as it would from
        // the mouse.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
