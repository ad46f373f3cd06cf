#pragma once

#include "core/animation/animation.h"
#include "core/theme/styles.h"

#include <QWidget>

class StateLayer;

// The Material 3 switch. It shows the value its owner sets and never flips by itself: a click,
// Space or Enter only asks the owner through toggleRequested(), and the owner decides (and calls
// setValue) — so a switch that stands for a server-side setting moves only once it has changed.
// Screen readers see a check box with the accessible name the owner gives it.
class Switch : public QWidget {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr, StyleFn<SwitchStyle> style = {});

    bool value() const { return _value; }
    // Shows `on`; the handle glides there unless `animate` is false (or animations are off).
    void setValue(bool on, bool animate = true);

    // What a press does: asks for the other value. Nothing while disabled.
    void requestToggle();

    SwitchStyle switchStyle() const;
    void setStyleFn(StyleFn<SwitchStyle> style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the handle is drawn, 0 (off) to 1 (on); between the two while it glides.
    double handlePosition() const;

Q_SIGNALS:
    // The value the user asked for (always !value()).
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QRectF trackRect() const;

    StyleFn<SwitchStyle> _style;
    StateLayer *_state = nullptr;
    bool _value = false;
    bool _spaceDown = false;
    Animation _travel;
};
