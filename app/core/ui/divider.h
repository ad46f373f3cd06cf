#pragma once

#include "core/theme/styles.h"

#include <QWidget>

// A horizontal hairline between rows, as tall as the line.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr, StyleFn<DividerStyle> style = {});
    // Shorthand for a variant that keeps `indent` free at both ends.
    static Divider *indented(int indent, QWidget *parent = nullptr);

    DividerStyle dividerStyle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyleFn<DividerStyle> _style;
};
