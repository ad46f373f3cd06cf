#pragma once

#include "core/animation/animation.h"

#include <QColor>
#include <QObject>

#include <functional>

class QEvent;
class QPainter;
class QPainterPath;
class QRectF;
class QWidget;

// The Material state layer of one interactive element: a tint over its shape whose opacity tells
// hover (faded in and out), press and keyboard focus, and the focus ring shown while the focus
// came from the keyboard.
//
// Two ways to feed it. Constructed on a widget, it follows that widget's own events (enter and
// leave, left-button press and release, focus in and out, disabling) through an event filter and
// repaints the widget. Constructed with a repaint callback, it serves a painted element inside a
// widget (a row's button in a painted list): the owner calls the setters. Either way the owner
// paints it from paintEvent with paint() and paintFocusRing(), which only read the current values.
class StateLayer : public QObject {
    Q_OBJECT
public:
    static constexpr double kHoverOpacity = 0.08;
    static constexpr double kPressOpacity = 0.12;
    static constexpr double kFocusOpacity = 0.12;
    static constexpr int kHoverFadeMs = 150;
    static constexpr double kFocusRingWidth = 2;

    // Follows `owner`'s events and repaints it; a child of `owner`.
    explicit StateLayer(QWidget *owner);
    // Fed by the owner's setters; `repaint` schedules the repaint of the element.
    StateLayer(QObject *parent, std::function<void()> repaint);

    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void setKeyboardFocus(bool focused);
    // Forgets hover and press (the element went away under the pointer, or was disabled).
    void reset();

    bool hovered() const { return _hovered; }
    bool pressed() const { return _pressed; }
    bool keyboardFocus() const { return _keyboardFocus; }

    // The tint's opacity now: the hover fade, raised to the press or focus level while those hold.
    double opacity() const;

    // Fills `shape` with `tint` at opacity() (times the tint's own alpha). Nothing when zero.
    void paint(QPainter &painter, const QPainterPath &shape, const QColor &tint) const;
    // A ring of kFocusRingWidth just inside `rect`, while keyboardFocus().
    void paintFocusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &color) const;

    // Whether a focus change of this reason came from the keyboard (Tab, Backtab, a shortcut).
    static bool isKeyboardReason(int focusReason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();

    QWidget *_owner = nullptr;
    std::function<void()> _repaint;
    bool _hovered = false;
    bool _pressed = false;
    bool _keyboardFocus = false;
    Animation _hover;
};
