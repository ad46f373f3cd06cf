#include "core/ui/icon.h"

#include "core/theme/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

QFont iconFont(int pixelSize)
{
    QFont font = fonts::font(fonts::materialIcons, pixelSize, 400);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Icon::paint(QPainter &painter, const QRectF &rect, int size, const QColor &color) const
{
    if (isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(size));
    painter.setPen(color);
    // The glyphs sit on the baseline with the em box above it: centre the em box, not the
    // ascent/descent box, so every icon lands on the same pixel grid.
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text());
    const QPointF origin(rect.center().x() - width / 2, rect.center().y() + size / 2.0);
    painter.drawText(origin, text());
    painter.restore();
}

QIcon Icon::toQIcon(int size, const QColor &color, double devicePixelRatio) const
{
    const int px = qRound(size * devicePixelRatio);
    QPixmap pixmap(px, px);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size), size, color);
    painter.end();
    return QIcon(pixmap);
}
