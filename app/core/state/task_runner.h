#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

// Coroutines and the lifetime of what they touch: the one rule of this code base.
//
// Everything runs on the GUI thread. A coroutine suspended at a co_await resumes from the event
// loop once the awaited work is done, and by then anything it did not hold may be gone: the
// registry discards the profile and session states at sign-out, a page is replaced, the window
// closes. So a coroutine holds, or checks, everything it touches after a co_await; it never relies
// on its caller keeping something alive.
//
// Objects (controllers, repositories, the token storage, the HTTP client, the device and network
// services): shared-owned, deriving from std::enable_shared_from_this. A member coroutine that
// touches `this` after a co_await begins with
//     const auto self = shared_from_this();
// so the object lives until the coroutine ends, even when its owner lets go meanwhile; a result
// that lands in an object the registry has discarded is read by nobody. A coroutine awaited only
// by one that already holds the object (a private step) is covered by that hold. Constructors
// start no coroutine: shared_from_this() needs the owning shared_ptr, so the provider calls
// start() right after construction. Used on the stack, such an object throws std::bad_weak_ptr at
// its first coroutine: the misuse shows at once, not as a rare crash.
//
// Widgets: owned by their parent and deleted by Qt at any time, so they cannot be held, only
// watched; the one watch across a co_await is a WidgetGuard. It is taken in one of two places:
// - In the widget's own coroutine: a member coroutine (never a lambda coroutine) that begins with
//       const WidgetGuard self(this);
//   and, after each co_await, returns at once (or touches nothing of the widget) when `!self`.
//   What it still needs once the widget may be gone (a controller, a callback) it copies into a
//   local or a by-value parameter before its first co_await. A free coroutine handed a widget
//   (the start-up's window) guards it the same way.
// - In code that awaits on a widget's behalf without being its member (runSubmit): it is handed
//   a WidgetGuard of the widget (SubmitFrame::owner) and drops the widget's reaction the same way.
// The work awaited still takes effect (a request whose screen has gone still reaches the server);
// only the widget's reaction is dropped. A QObject whose contract is to outlive its coroutines
// (the image loader, a registry entry) is not guarded.
//
// Starting: launchTask() starts a task from a slot or another synchronous caller without waiting
// for it. The task runs until its first suspension at once, then from the event loop.

// The guard of a widget (any QObject) across co_await: true while the object exists.
template<typename T>
class WidgetGuard {
public:
    WidgetGuard() = default;
    explicit WidgetGuard(T *widget) : _widget(widget) {}
    // Guards `widget` from now on (a widget made after the guard, or the owner of a frame).
    WidgetGuard &operator=(T *widget)
    {
        _widget = widget;
        return *this;
    }

    explicit operator bool() const { return !_widget.isNull(); }
    T *operator->() const { return _widget.data(); }
    T *get() const { return _widget.data(); }

private:
    QPointer<T> _widget;
};

// Starts `task` without waiting for it. An exception that escapes the task is logged with
// qWarning (prefixed by `what`) instead of ending the program.
void launchTask(QCoro::Task<> task, const char *what);

// The text of an exception for logs and fall-back messages ("unknown error" for non-standard ones).
QString describeException(std::exception_ptr error);
