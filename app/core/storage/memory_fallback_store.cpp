/*
 * Puts reads, writes and removals on one platform store in a single queue and switches to a hash
 * once that store has thrown. Each operation takes a hold on the object, awaits Turn and then
 * keeps a TurnEnd, whose destructor passes the turn on even when the operation throws. The flags,
 * the queue and the hash need no lock, because all of this runs on one thread.
 */
#include "core/storage/memory_fallback_store.h"

// Waits until no other operation runs; the one that ends hands the turn on (TurnEnd).
struct MemoryFallbackStore::Turn {
    MemoryFallbackStore *store;

    bool await_ready() const noexcept { return !store->_busy; }
    void await_suspend(std::coroutine_handle<> waiting) { store->_waiting.push_back(waiting); }
    void await_resume() const noexcept { store->_busy = true; }
};

class MemoryFallbackStore::TurnEnd {
public:
    explicit TurnEnd(MemoryFallbackStore *store) : _store(store) {}
    TurnEnd(const TurnEnd &) = delete;
    TurnEnd &operator=(const TurnEnd &) = delete;
    ~TurnEnd()
    {
        if (_store->_waiting.empty()) {
            _store->_busy = false;
            return;
        }
        // Still busy: the next one in line runs now, before anyone new can slip in.
        const std::coroutine_handle<> next = _store->_waiting.front();
        // Taken off the queue before resuming: the resumed operation may finish inside resume(),
        // and its own TurnEnd must find the next waiter at the front, not itself.
        _store->_waiting.pop_front();
        next.resume();
    }

private:
    MemoryFallbackStore *_store;
};

MemoryFallbackStore::MemoryFallbackStore(std::shared_ptr<SecureStore> store) : _store(std::move(store)) {}

QCoro::Task<std::optional<QString>> MemoryFallbackStore::read(QString key)
{
    // Declared before `end` and so destroyed after it: the object is still alive while TurnEnd
    // hands the turn on.
    const auto self = shared_from_this();
    co_await Turn{this};
    const TurnEnd end(this);
    if (!_refused) {
        try {
            std::optional<QString> value = co_await _store->read(key);
            _known.insert(key, value);
            co_return value;
        } catch (...) {
            _refused = true;
            if (!_known.contains(key))
                throw;
        }
    }
    // After a refusal an unknown key reads as absent, since QHash::value() yields an empty
    // optional.
    co_return _known.value(key);
}

QCoro::Task<> MemoryFallbackStore::write(QString key, QString value)
{
    const auto self = shared_from_this();
    co_await Turn{this};
    const TurnEnd end(this);
    _known.insert(key, value);
    if (_refused)
        co_return;
    try {
        co_await _store->write(key, value);
    } catch (...) {
        _refused = true;
        throw;
    }
}

QCoro::Task<> MemoryFallbackStore::remove(QString key)
{
    const auto self = shared_from_this();
    co_await Turn{this};
    const TurnEnd end(this);
    // An empty entry, not an erased one: contains() stays true, so a read that meets the refusal
    // answers "absent" instead of throwing.
    _known.insert(key, std::nullopt);
    if (_refused)
        co_return;
    try {
        co_await _store->remove(key);
    } catch (...) {
        _refused = true;
    }
}
