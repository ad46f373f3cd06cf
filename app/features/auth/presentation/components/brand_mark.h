#pragma once

#include <QWidget>

class AssetImage;
class Label;

// The logo and the brand name in one row, as narrow as its content.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(QWidget *parent = nullptr);

    static constexpr int kLogoHeight = 36;
    static constexpr int kGap = 12;

    AssetImage *logo() const { return _logo; }
    Label *name() const { return _name; }

private:
    AssetImage *_logo;
    Label *_name;
};
