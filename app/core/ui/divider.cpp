/*
 * Draws a thin horizontal line whose thickness, colour and indents come from the theme or a style
 * function.
 */
#include "core/ui/divider.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

#include <cmath>

Divider::Divider(QWidget *parent, StyleFn<DividerStyle> style) : QWidget(parent), _style(std::move(style))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height must be whole pixels while the line may be thinner: a thickness of 0.5 gives 1,
    // 1.5 gives 2, and 0 still gives 1.
    followTheme(this, [this] { setFixedHeight(qMax(1, int(std::ceil(dividerStyle().thickness)))); });
}

Divider *Divider::indented(int indent, QWidget *parent)
{
    return new Divider(parent, [indent](const AppTheme &theme) {
        DividerStyle st = theme.divider;
        st.indent = st.endIndent = indent;
        return st;
    });
}

DividerStyle Divider::dividerStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().divider;
}

QSize Divider::sizeHint() const
{
    return QSize(0, qMax(1, int(std::ceil(dividerStyle().thickness))));
}

void Divider::paintEvent(QPaintEvent *)
{
    const DividerStyle st = dividerStyle();
    QPainter p(this);
    // Indents wider than the widget leave a width of 0, so nothing is drawn.
    p.fillRect(QRectF(st.indent, 0, qMax(0, width() - st.indent - st.endIndent), st.thickness), st.color);
}
