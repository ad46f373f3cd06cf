#pragma once

#include <exception>
#include <optional>
#include <utility>

// The state of an asynchronous state holder: loading, data or error.
//
// A refresh marks the state loading but keeps the previous value or error, so readers go on
// showing it until the new outcome replaces it; an error after a refresh keeps the earlier value
// too (valueOrNull() still returns it, hasError() says the last outcome failed).
template<typename T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(true, std::nullopt, nullptr); }
    static AsyncValue data(T value) { return AsyncValue(false, std::move(value), nullptr); }
    static AsyncValue error(std::exception_ptr error) { return AsyncValue(false, std::nullopt, error); }

    // Loading again, keeping what is shown now.
    AsyncValue refreshing() const { return AsyncValue(true, _value, _error); }
    // The new outcome is an error; a value held so far stays readable.
    AsyncValue withError(std::exception_ptr error) const { return AsyncValue(false, _value, error); }

    bool isLoading() const { return _loading; }
    bool hasValue() const { return _value.has_value(); }
    bool hasError() const { return _error != nullptr; }
    // Loading with nothing loaded yet: the only time a screen shows a progress indicator.
    bool isInitialLoading() const { return _loading && !_value && !_error; }

    const T *valueOrNull() const { return _value ? &*_value : nullptr; }
    const std::optional<T> &value() const { return _value; }
    std::exception_ptr error() const { return _error; }

private:
    AsyncValue(bool loading, std::optional<T> value, std::exception_ptr error)
        : _loading(loading), _value(std::move(value)), _error(error) {}

    bool _loading;
    std::optional<T> _value;
    std::exception_ptr _error;
};
