#pragma once

#include "core/state/task_runner.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>

// The one submission scheme of the forms: the sign-in screens, the profile sheets and the
// two-factor dialogs. runSubmit(frame, call, onSuccess) goes through these steps:
//
//   1. validate(): false stops here and nothing else changes (it shows its own errors).
//   2. onStart(), then setBusy(true): the owner drops the focus or clears an earlier error, then
//      shows its spinner. Only now is call() invoked, so the request starts after the busy state.
//   3. The call is awaited.
//   4. While the owner is shown: onSuccess(result) after a success; showError(message) after an
//      ApiException; showError(fallback()) after any other failure when a fallback is given.
//   5. While the owner is shown: setBusy(false).
//   6. A failure other than ApiException, without a fallback, propagates out of the task.
//
// "Shown" is decided after the wait: the owner still exists and isShown() (when given) says so. A
// sheet or dialog that was dismissed still exists while it animates away, hence isShown(). Once
// the owner is no longer shown, steps 4 and 5 touch nothing: the outcome is dropped, while the
// call's own effect (the controller's state, the server) stands.
//
// The hooks run on the GUI thread and only while the owner lives; every one may be left empty.
struct SubmitFrame {
    WidgetGuard<QObject> owner;
    std::function<bool()> isShown;
    std::function<bool()> validate;
    std::function<void()> onStart;
    std::function<void(bool)> setBusy;
    std::function<void(const QString &)> showError;
    // The text shown for failures that are no ApiException; empty: they propagate instead.
    std::function<QString()> fallback;
};

namespace submit_detail {

// Steps 1 and 2; false when validation stopped the submission.
bool begin(const SubmitFrame &frame);
bool shown(const SubmitFrame &frame);
// Step 4 for a failure; true when it is to propagate (step 6).
bool fail(const SubmitFrame &frame, std::exception_ptr error);
// Step 5.
void end(const SubmitFrame &frame);

template <typename Task>
struct TaskResult;
template <typename T>
struct TaskResult<QCoro::Task<T>> {
    using type = T;
};

} // namespace submit_detail

// `call` returns the QCoro::Task of the operation (it reads the form's texts when invoked);
// `onSuccess` takes the task's result (nothing for a Task<>). Build `frame` in a local variable
// and return the task from the caller (no braced temporaries inside a co_await).
template <typename Call, typename OnSuccess = std::nullptr_t>
QCoro::Task<> runSubmit(SubmitFrame frame, Call call, OnSuccess onSuccess = nullptr)
{
    using Result = typename submit_detail::TaskResult<std::invoke_result_t<Call &>>::type;
    constexpr bool hasSuccess = !std::is_same_v<OnSuccess, std::nullptr_t>;
    if (!submit_detail::begin(frame))
        co_return;
    std::exception_ptr unexpected;
    try {
        if constexpr (std::is_void_v<Result>) {
            co_await call();
            if constexpr (hasSuccess) {
                if (submit_detail::shown(frame))
                    onSuccess();
            }
        } else {
            Result result = co_await call();
            if constexpr (hasSuccess) {
                if (submit_detail::shown(frame))
                    onSuccess(std::move(result));
            }
        }
    } catch (...) {
        if (submit_detail::fail(frame, std::current_exception()))
            unexpected = std::current_exception();
    }
    submit_detail::end(frame);
    if (unexpected)
        std::rethrow_exception(unexpected);
}
