#pragma once

#include "core/ui/icon.h"

#include <QWidget>

#include <functional>

class AppTheme;

// One glyph of the icon font as a widget, `size` square, in a colour of the theme in force
// (textSecondary, the theme's default icon colour, unless its owner picks another).
class IconView : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const AppTheme &)>;

    explicit IconView(Icon icon, int size = 24, QWidget *parent = nullptr, ColorFn color = {});

    Icon icon() const { return _icon; }
    void setIcon(Icon icon);
    void setColorFn(ColorFn color);
    // The colour it paints with now.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
    int _size;
    ColorFn _color;
};
