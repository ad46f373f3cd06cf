#pragma once

#include <QScrollArea>

// A frameless, see-through vertical scroll area with a slim themed scroll bar: the page colour
// behind it shows through, and the content is as wide as the viewport.
class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);

    // Takes ownership of `content`, keeping it transparent (QScrollArea would fill it).
    void setContent(QWidget *content);
};
