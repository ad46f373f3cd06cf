/*
 * Operations note themselves in `asked` and wait in gate() under a ticket, until `holding` is off
 * or their ticket is in `_released`. The `opened` signal wakes the waiters, and each checks for
 * itself whether it may go on.
 */
#include "support/gated_store.h"

#include <qcoro/qcorosignal.h>

QCoro::Task<> GatedStore::gate(QString key)
{
    if (!holding || (onlyKey && *onlyKey != key))
        co_return;
    const quint64 ticket = ++_nextTicket;
    _waiting.append(ticket);
    // With tickets 1 to 3 waiting, releaseNewest() releases 3, while 1 and 2 wake and wait again.
    while (holding && !_released.contains(ticket))
        co_await qCoro(this, &GatedStore::opened);
    _waiting.removeOne(ticket);
    _released.remove(ticket);
}

QCoro::Task<std::optional<QString>> GatedStore::read(QString key)
{
    asked << QStringLiteral("read ") + key;
    if (readsWhenAsked) {
        // Reading before the gate fixes the value; `log` then shows the read while it still waits.
        std::optional<QString> value = co_await MemoryStore::read(key);
        co_await gate(key);
        co_return value;
    }
    co_await gate(key);
    co_return co_await MemoryStore::read(key);
}

QCoro::Task<> GatedStore::write(QString key, QString value)
{
    asked << QStringLiteral("write ") + key;
    co_await gate(key);
    co_await MemoryStore::write(key, value);
}

QCoro::Task<> GatedStore::remove(QString key)
{
    asked << QStringLiteral("remove ") + key;
    co_await gate(key);
    co_await MemoryStore::remove(key);
}

void GatedStore::release()
{
    holding = false;
    Q_EMIT opened();
}

void GatedStore::releaseNewest()
{
    if (_waiting.isEmpty())
        return;
    _released.insert(_waiting.constLast());
    Q_EMIT opened();
}
