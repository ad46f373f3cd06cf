#include "core/ui/icon_button.h"

#include "core/theme/theme_scope.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

IconButton::IconButton(Icon icon, const QString &tooltip, QWidget *parent, StyleFn<IconButtonStyle> style)
    : QAbstractButton(parent), _icon(icon), _style(std::move(style))
{
    setTooltip(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this, [this] { updateGeometry(); });
}

void IconButton::setIcon(Icon icon)
{
    _icon = icon;
    update();
}

void IconButton::setTooltip(const QString &tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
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
    const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    const QColor fg = !isEnabled() ? st.disabledColor : _colorOverride.value_or(st.color);

    if (isEnabled()) {
        double layer = _hover.value(_hovered ? 1.0 : 0.0) * 0.08;
        if (isDown() || _keyboardFocus)
            layer = 0.12;
        if (layer > 0) {
            QColor c = _colorOverride.value_or(st.stateLayer);
            c.setAlphaF(c.alphaF() * layer);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(circle);
        }
        if (_keyboardFocus) {
            p.setPen(QPen(st.focusRing, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }
    _icon.paint(p, circle, st.iconSize, fg);
}

void IconButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    _hover.start([this] { update(); }, _hover.value(0.0), 1.0, 150, easing::standard());
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    _hover.start([this] { update(); }, _hover.value(1.0), 0.0, 150, easing::standard());
    QAbstractButton::leaveEvent(event);
}

void IconButton::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void IconButton::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void IconButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
