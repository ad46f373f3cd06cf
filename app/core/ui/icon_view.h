#pragma once

#include "core/ui/icon.h"

#include <QWidget>

#include <functional>

class AppTheme;

// A glyph of the icon font on its own, in a colour of the theme in force (a function of the
// theme, so it follows theme changes). Sized like a label holding the glyph.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, int pixelSize, std::function<QColor(const AppTheme &)> color, QWidget *parent = nullptr);

    Icon icon() const { return _icon; }
    void setIcon(Icon icon);
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
    int _pixelSize;
    std::function<QColor(const AppTheme &)> _color;
};
