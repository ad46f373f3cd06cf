/*
 * Paints a rounded panel behind whatever is laid out on it. The style is looked up at each paint,
 * so a new theme or style function needs a repaint and no restyle callback.
 */
#include "core/ui/card.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

Card::Card(QWidget *parent, StyleFn<CardStyle> style) : QWidget(parent), _style(std::move(style))
{
    followTheme(this);
}

CardStyle Card::cardStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().card;
}

void Card::setStyleFn(StyleFn<CardStyle> style)
{
    _style = std::move(style);
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    const CardStyle st = cardStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the outline would fall outside the widget and be clipped, so the path moves in: width 1
    // insets by 0.5 and turns radius 12 into 11.5.
    const double half = st.outline.width / 2;
    p.setPen(st.outline.width > 0 ? QPen(st.outline.color, st.outline.width) : QPen(Qt::NoPen));
    p.setBrush(st.background);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), st.radius - half, st.radius - half);
}
