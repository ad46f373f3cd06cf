#pragma once

#include "core/animation/animation.h"
#include "core/ui/message_bar.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;

// Shows transient message bars at the bottom of a surface widget, one at a time, each for the
// standard time (MessageBarStyle::durationMs). A bar's time stands still while the pointer rests
// on it or it has the focus, and starts again, whole, when they leave; bars are announced to
// assistive technology as alerts when they show. A screen finds the host of its surface with
// of(). All calls are on the GUI thread; the host lives as a child of its surface and goes with it.
class MessageBarHost : public QObject {
    Q_OBJECT
public:
    // Makes `surface` a message-bar surface (once; later calls return the same host).
    static MessageBarHost *install(QWidget *surface);
    // The host of the nearest surface at or above `widget`; the window becomes one when none is.
    static MessageBarHost *of(QWidget *widget);

    // Dismisses the bars on display and every waiting one, this window's other surfaces'
    // too, then shows `text`.
    void showReplacing(const QString &text);
    // Shows `text` after the bars already on display or waiting.
    void enqueue(const QString &text);
    // The bar on display leaves; the next waiting one follows.
    void hideCurrent();
    // No bar on display, none waiting.
    void clear();

    QWidget *surface() const;
    MessageBar *currentBar() const { return _bar; }
    // The text of the bar on display (also while it slides in or out); empty when none.
    QString currentText() const;
    QStringList queued() const { return _queue; }
    // Whether the bar on display is counting down its time (not while held, nor while leaving).
    bool isCountingDown() const { return _timer.isActive(); }

Q_SIGNALS:
    void barShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MessageBarHost(QWidget *surface);
    void showNext();
    // Puts the bar where it rests, or, while it slides, over the whole way down to the
    // surface's bottom edge; the frames only move the drawing inside it.
    void place();
    void step();
    void removeBar();
    void barHeldChanged(bool held);

    QWidget *_surface;
    QPointer<MessageBar> _bar;
    bool _leaving = false;
    QStringList _queue;
    QTimer _timer;
    Animation _slide;
    int _travel = 0;  // from the resting place to just below the surface
};
