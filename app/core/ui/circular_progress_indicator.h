#pragma once

#include "core/animation/animation.h"
#include "core/theme/styles.h"

#include <QWidget>

// Indeterminate Material spinner: an arc that grows and shrinks while it turns. Runs while
// visible; with animations switched off it rests on a fixed arc.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgressIndicator(QWidget *parent = nullptr, StyleFn<ProgressStyle> style = {});

    ProgressStyle progressStyle() const;
    void setStyleFn(StyleFn<ProgressStyle> style);
    // Shorthands for a variant of the default style.
    void setIndicatorSize(int size);
    void setStrokeWidth(double width);
    void setColor(const QColor &color);

    QSize sizeHint() const override;

    // Start angle and sweep, in degrees clockwise from twelve o'clock, at `ms` into the motion.
    static std::pair<double, double> arcAt(double ms);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    StyleFn<ProgressStyle> _style;
    std::optional<int> _size;
    std::optional<double> _stroke;
    std::optional<QColor> _color;
    Animation _spin;
};
