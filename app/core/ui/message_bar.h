#pragma once

#include "core/theme/styles.h"

#include <QPointer>
#include <QWidget>

// One transient message (the Material snackbar look): text on the inverse surface colour.
// Shown and removed by a MessageBarHost. It paints itself whole, box and text, so the host can
// slide it by asking for a repaint: while it slides, the box is drawn `slide` pixels below the
// widget's top (the host makes the widget tall enough for the way).
//
// To assistive technology it is an alert named by its text, so a screen reader hears it when it
// shows. It is held (the host stops its time) while the pointer rests on it or it has the focus,
// which a click gives it; Tab, Escape (which also dismisses it) and its going return the focus
// where it was before.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    explicit MessageBar(const QString &text, QWidget *parent = nullptr, StyleFn<MessageBarStyle> style = {});

    QString text() const { return _text; }
    MessageBarStyle barStyle() const;

    bool hasHeightForWidth() const override { return true; }
    // The height of the box at `width` (the widget is taller while it slides).
    int heightForWidth(int width) const override;
    // Width the bar would like on a surface `available` wide.
    int preferredWidth(int available) const;

    // How far below its resting place the box is drawn.
    void setSlide(int pixels);
    int slide() const { return _slide; }

    // The pointer rests on it or it has the focus.
    bool isHeld() const { return _hovered || hasFocus(); }

Q_SIGNALS:
    void heldChanged(bool held);
    // Escape while it has the focus.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The text's rectangle inside a box of `width` x `height` at the top left.
    QRect textRect(int width, int height) const;
    void setHovered(bool hovered);
    // Gives the focus back to where it was before the bar took it; false when that has gone.
    bool returnFocus();

    StyleFn<MessageBarStyle> _style;
    QString _text;
    int _slide = 0;
    bool _hovered = false;
    QPointer<QWidget> _focusBefore;
};
