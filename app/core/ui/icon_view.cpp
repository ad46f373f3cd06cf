/*
 * Paints one glyph in a fixed square. The colour is worked out at each paint, from the colour
 * function if there is one and otherwise from the theme's icon colour, so no stored colour can go
 * stale.
 */
#include "core/ui/icon_view.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

IconView::IconView(Icon icon, int size, QWidget *parent, ColorFn color)
    : QWidget(parent), _icon(icon), _size(size), _color(std::move(color))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    followTheme(this);
}

void IconView::setIcon(Icon icon)
{
    if (icon == _icon)
        return;
    _icon = icon;
    update();
}

void IconView::setColorFn(ColorFn color)
{
    _color = std::move(color);
    update();
}

QColor IconView::color() const
{
    const AppTheme &theme = currentTheme();
    return _color ? _color(theme) : theme.icon.color;
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    _icon.paint(p, QRectF(rect()), _size, color());
}
