#pragma once

#include "core/theme/styles.h"

#include <QWidget>

// A rounded surface (cards, section boxes). Put a layout on it; keep its content inside the
// corner radius with the layout's margins.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr, StyleFn<CardStyle> style = {});

    CardStyle cardStyle() const;
    void setStyleFn(StyleFn<CardStyle> style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyleFn<CardStyle> _style;
};
