#pragma once

#include "core/state/async_value.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The changed() signal every state holder has (a class template cannot declare signals).
class StateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // After every replacement of the state, also when the new state equals the old one.
    void changed();
};

// The common ground of the controllers: the current state, replaced whole by setState(), each
// replacement announced with changed(). `Self` is the controller: it is shared-owned and its
// coroutines hold it with shared_from_this() (see task_runner.h).
template<typename State, typename Self>
class StateHolder : public StateNotifier, public std::enable_shared_from_this<Self> {
public:
    const State &state() const { return _state; }

protected:
    explicit StateHolder(State initial) : _state(std::move(initial)) {}

    void setState(State state)
    {
        _state = std::move(state);
        Q_EMIT changed();
    }

private:
    State _state;
};

// A state holder of an AsyncValue that loads it from a server or a store, the same way for the
// first load and every refresh.
template<typename T, typename Self>
class AsyncStateHolder : public StateHolder<AsyncValue<T>, Self> {
public:
    using State = AsyncValue<T>;

protected:
    AsyncStateHolder() : StateHolder<AsyncValue<T>, Self>(State::loading()) {}

    // One load: the state turns loading (what is shown stays), then holds the fetched value; after
    // a failure it holds `fallback` when there is one, else the error beside what was shown.
    // Never fails. `beforeShown` runs with a fetched value just before it becomes the state.
    // The calling coroutine holds the object. (Overloads, not default arguments: GCC 12 destroys
    // temporaries made for a coroutine's arguments inside a co_await expression twice.)
    QCoro::Task<> load(QCoro::Task<T> fetch) { return loadWith(std::move(fetch), std::nullopt, nullptr); }
    QCoro::Task<> load(QCoro::Task<T> fetch, std::optional<T> fallback)
    {
        return loadWith(std::move(fetch), std::move(fallback), nullptr);
    }
    QCoro::Task<> load(QCoro::Task<T> fetch, std::function<void(const T &)> beforeShown)
    {
        return loadWith(std::move(fetch), std::nullopt, std::move(beforeShown));
    }

private:
    QCoro::Task<> loadWith(QCoro::Task<T> fetch, std::optional<T> fallback, std::function<void(const T &)> beforeShown)
    {
        this->setState(this->state().refreshing());
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value.emplace(co_await std::move(fetch));
        } catch (...) {
            failure = std::current_exception();
        }
        if (value) {
            if (beforeShown)
                beforeShown(*value);
            this->setState(State::data(std::move(*value)));
        } else if (fallback) {
            this->setState(State::data(std::move(*fallback)));
        } else {
            this->setState(this->state().withError(failure));
        }
    }
};
