#pragma once

#include "core/animation/animation.h"
#include "core/theme/styles.h"

#include <QWidget>

#include <optional>

class QPainter;

// Indeterminate Material spinner: an arc that grows and shrinks while it turns. Runs while it
// can be seen (it pauses while hidden), also when the desktop asks for less motion (it is the only
// sign that work goes on); with animations switched off (tests) it rests on a fixed arc.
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
    // One loop of the motion: both of its periods fit a whole number of times.
    static constexpr int kLoopMs = 1333 * 2222;
    // The spinner drawn centred in `box` at `progress` (0..1) of a loop; at rest without one.
    // For a widget that draws a spinner among its own things.
    static void paintArc(QPainter &painter, const QRectF &box, const ProgressStyle &style,
                         std::optional<double> progress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    StyleFn<ProgressStyle> _style;
    std::optional<int> _size;
    std::optional<double> _stroke;
    std::optional<QColor> _color;
    Animation _spin{this};
};
