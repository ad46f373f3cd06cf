#pragma once

#include "core/state/state_holder.h"
#include "core/state/task_runner.h"

#include <QString>

#include <optional>

// A preference kept in the secure store as text: loading until the stored text has been read,
// then its value; a choice takes effect at once and is written afterwards. A choice made before
// the stored text arrives wins over it. Store failures never reach the state (the store wrapper
// swallows them), so it never holds an error.
//
// A subclass says how the value is stored: readStored() and writeStored() reach its store entry,
// decode() turns the stored text (nothing when none is stored) into a value, and encode() turns a
// value into the text to store (nothing to remove the entry).
template<typename T, typename Self>
class StoredPreference : public StateHolder<AsyncValue<T>, Self> {
public:
    using State = AsyncValue<T>;

    // Reads the stored value; the provider calls it once, right after creation.
    void start() { launchTask(load(), _what); }

protected:
    // `what` names the loading in a log line, should it fail unexpectedly.
    explicit StoredPreference(const char *what) : StateHolder<AsyncValue<T>, Self>(State::loading()), _what(what) {}

    virtual QCoro::Task<std::optional<QString>> readStored() = 0;
    virtual QCoro::Task<> writeStored(std::optional<QString> text) = 0;
    virtual T decode(const std::optional<QString> &stored) const = 0;
    virtual std::optional<QString> encode(const T &value) const = 0;

    // The value, or `fallback` while loading (or after a failure, should there ever be one).
    T valueOr(T fallback) const
    {
        const T *value = this->state().valueOrNull();
        return value && !this->state().hasError() ? *value : fallback;
    }

    // Takes effect at once; the store is written afterwards.
    QCoro::Task<> choose(T value)
    {
        const auto self = this->shared_from_this();
        _chosen = true;
        const std::optional<QString> text = encode(value);
        this->setState(State::data(std::move(value)));
        co_await writeStored(text);
    }

private:
    QCoro::Task<> load()
    {
        const auto self = this->shared_from_this();
        const std::optional<QString> stored = co_await readStored();
        if (!_chosen)
            this->setState(State::data(decode(stored)));
    }

    const char *_what;
    bool _chosen = false;  // a choice made before the stored value arrived wins
};
