#pragma once

#include "core/platform/secure_store.h"

#include <QHash>

#include <coroutine>
#include <deque>
#include <memory>

// The secure store as the client uses it: the platform's store while it works, memory for the rest
// of the run once it has refused.
//
// An operation of the platform's store may wait on the person (a prompt to create or unlock a
// keyring), and the person may cancel it. One question per run is enough: after the first failure
// of any kind the platform's store is not asked again, and every later operation of the run goes to
// memory only. That memory holds what the run has read from and written to the store, so a session
// signed in before or after the refusal keeps working until the program closes. "Not found" is an
// answer, not a refusal.
//
// Operations take turns, so that while one waits on a prompt the others wait for its outcome
// instead of asking the person in parallel.
//
// The operation that meets the refusal: a write keeps its value in memory and still fails (it was
// not stored); a removal takes effect in memory; a read is answered from memory when the run knows
// the key, and fails otherwise.
class MemoryFallbackStore : public SecureStore, public std::enable_shared_from_this<MemoryFallbackStore> {
public:
    explicit MemoryFallbackStore(std::shared_ptr<SecureStore> store);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool keepsBetweenRuns() const override { return !_refused; }
    const std::shared_ptr<SecureStore> &platformStore() const { return _store; }

private:
    struct Turn;
    class TurnEnd;

    std::shared_ptr<SecureStore> _store;
    // What the run knows of each key: its value, or nothing when it is known to be absent.
    QHash<QString, std::optional<QString>> _known;
    bool _refused = false;
    bool _busy = false;
    std::deque<std::coroutine_handle<>> _waiting;  // operations waiting for their turn, oldest first
};
