/*
 * Places items in centred rows that wrap at the available width. arrange does both the measuring
 * and the placing: heightForWidth runs it dry and setGeometry runs it for real, so the height
 * asked for fits the rows placed at the same width. Items stay with the layout until takeAt hands
 * them out, and empty ones take neither room nor a gap.
 */
#include "core/ui/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing, int lineSpacing) : QLayout(parent), _lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

// takeAt(0) returns null once the list is empty, which ends the loop. Deleting a widget's item
// leaves the widget itself alive.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setLineSpacing(int spacing)
{
    _lineSpacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end is a normal
    // question.
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++visible;
    }
    // Three visible items have two gaps; with none visible, qMax keeps the count from becoming -1.
    width += qMax(0, visible - 1) * spacing();
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // The widest item alone on a row.
    QSize size;
    for (QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = qMax(0, spacing());
    QList<QLayoutItem *> row;
    int rowWidth = 0;
    int rowHeight = 0;
    int y = area.top();
    bool firstRow = true;

    auto flush = [&] {
        if (row.isEmpty())
            return;
        // Added before a row, not after it, so no spacing trails the last one.
        if (!firstRow)
            y += _lineSpacing;
        if (apply) {
            // A row of 60 in an area of 100 starts 20 in; one wider than the area starts at its
            // left edge.
            int x = area.left() + qMax(0, (area.width() - rowWidth) / 2);
            for (QLayoutItem *item : row) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
                x += hint.width() + gap;
            }
        }
        y += rowHeight;
        firstRow = false;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };

    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int widthWith = row.isEmpty() ? hint.width() : rowWidth + gap + hint.width();
        // Width 100, gap 10, items 40, 40 and 30: the row grows to 40, then 90, and 130 sends the
        // third item to a new row. An item too wide for the area still gets a row of its own.
        if (!row.isEmpty() && widthWith > area.width())
            flush();
        // Worked out again because flush may just have emptied the row.
        rowWidth = row.isEmpty() ? hint.width() : rowWidth + gap + hint.width();
        rowHeight = qMax(rowHeight, hint.height());
        row.append(item);
    }
    flush();
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}
