#include "core/ui/icon_view.h"

#include "core/theme/theme_scope.h"

#include <QFontMetrics>
#include <QPainter>

IconView::IconView(Icon icon, int pixelSize, std::function<QColor(const AppTheme &)> color, QWidget *parent)
    : QWidget(parent), _icon(icon), _pixelSize(pixelSize), _color(std::move(color))
{
    setFont(iconFont(pixelSize));
    followTheme(this);
}

void IconView::setIcon(Icon icon)
{
    _icon = icon;
    updateGeometry();
    update();
}

QColor IconView::color() const
{
    return _color ? _color(currentTheme()) : currentTheme().icon.color;
}

QSize IconView::sizeHint() const
{
    // What a QLabel holding the glyph asks for, so a view can stand in for one.
    return QFontMetrics(font()).boundingRect(QRect(0, 0, 2000, 2000), 0, _icon.text()).size();
}

void IconView::paintEvent(QPaintEvent *)
{
    if (_icon.isNull())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(color());
    p.drawText(rect(), Qt::AlignCenter, _icon.text());
}
