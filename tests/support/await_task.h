#pragma once

#include "core/state/task_runner.h"

#include <QByteArray>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

// The one way tests await a task: awaitTask(task) runs the event loop until the task ends and
// gives a TaskOutcome. Read it whole (ok(), errorAs<E>(), QVERIFY_OK) to check a failure, or
// take get() where the test only needs the value: it returns it, or rethrows what the task threw.

// What became of a task run to its end by awaitTask: its value, or the exception it threw, or
// nothing when it did not finish in time.
template<typename T>
class TaskOutcome {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    bool ok() const { return finished && !error; }
    const Value &operator*() const { return *value; }

    // The value; the task's exception is rethrown, and a task that did not finish in time throws
    // std::runtime_error.
    T get() const
    {
        if (!finished)
            throw std::runtime_error("the task did not finish in time");
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return *value;
    }
    const Value *operator->() const { return &*value; }

    // For QVERIFY2: what went wrong.
    QByteArray describe() const
    {
        if (!finished)
            return "the task did not finish in time";
        if (error)
            return "the task threw: " + describeException(error).toUtf8();
        return "the task succeeded";
    }

    // The thrown exception as E, or nothing when it is of another type (or none was thrown).
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace await_task_detail {
template<typename T>
QCoro::Task<> collectOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome, QPointer<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    if (loop)
        loop->quit();
}
} // namespace await_task_detail

// Runs the event loop until the task ends (or the time-out passes) and returns its outcome.
// Unlike QCoro::waitFor alone, a task that throws does not hang the test.
template<typename T>
TaskOutcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    QEventLoop loop;
    await_task_detail::collectOutcome(std::move(task), outcome, QPointer<QEventLoop>(&loop));
    if (!outcome->finished) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *outcome;
}

// Evaluates its argument once: it is often the awaitTask(...) call itself.
#define QVERIFY_OK(outcomeExpression)                                                                \
    do {                                                                                             \
        const auto &verifiedOutcome = (outcomeExpression);                                           \
        QVERIFY2(verifiedOutcome.ok(), verifiedOutcome.describe().constData());                      \
    } while (false)
