#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, left to right, wrapping to a new row when the next item would not
// fit; each row is centred. `spacing` is the gap between items on a row, `lineSpacing` the gap
// between rows. Height follows width (hasHeightForWidth), so the parent grows as rows are added.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 0, int lineSpacing = 0);
    ~FlowLayout() override;

    void setLineSpacing(int spacing);
    int lineSpacing() const { return _lineSpacing; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _lineSpacing = 0;
};
