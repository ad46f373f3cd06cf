/*
 * Gives a ModalOverlay the place, motion and style of a panel that rises from the bottom edge.
 */
#include "core/ui/bottom_sheet.h"

#include "core/theme/theme_scope.h"

BottomSheet::BottomSheet(QWidget *context, QWidget *content, StyleFn<BottomSheetStyle> style)
    : ModalOverlay(context, content), _style(std::move(style))
{
    // Called here and not in the base constructor, where the overrides of this class would not be
    // reached yet.
    present();
}

BottomSheetStyle BottomSheet::sheetStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().bottomSheet;
}

QRect BottomSheet::restGeometry(const QRect &area) const
{
    const int width = qMin(area.width(), sheetStyle().maxWidth);
    const int height = qMin(contentHeight(width), area.height());
    // QRect::bottom() is top + height - 1, hence the + 1: in an area from 0 with height 600, a
    // sheet of 200 starts at 400.
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
}

QRect BottomSheet::animatedGeometry(const QRect &rest, double progress) const
{
    // Progress 0 puts the sheet its full height below its place, 1 at rest.
    return rest.translated(0, qRound((1 - progress) * rest.height()));
}
