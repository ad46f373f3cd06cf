/*
 * None of these coroutines suspends, so an operation is already done, or has failed, when the call
 * returns its task.
 */
#include "support/fake_stores.h"

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key)
{
    log << QStringLiteral("read ") + key;
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> MemoryStore::write(QString key, QString value)
{
    log << QStringLiteral("write ") + key;
    values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryStore::remove(QString key)
{
    // Logged before the refusal, so `log` also holds removals that failed and left the value in
    // place.
    log << QStringLiteral("remove ") + key;
    if (failingRemovals.contains(key))
        throw SecureStoreError("refused");
    values.remove(key);
    co_return;
}

QCoro::Task<std::optional<QString>> RefusingStore::read(QString)
{
    throw SecureStoreError("refused");
    // Unreachable, but co_return makes this a coroutine, so the error travels in the task.
    co_return std::nullopt;
}

QCoro::Task<> RefusingStore::write(QString, QString)
{
    throw SecureStoreError("refused");
    co_return;
}

QCoro::Task<> RefusingStore::remove(QString)
{
    throw SecureStoreError("refused");
    co_return;
}
