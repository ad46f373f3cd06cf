#include "support/gated_store.h"

#include <qcoro/qcorosignal.h>

QCoro::Task<> GatedStore::gate()
{
    if (!holding)
        co_return;
    ++_waiting;
    co_await qCoro(this, &GatedStore::opened);
    --_waiting;
}

QCoro::Task<std::optional<QString>> GatedStore::read(QString key)
{
    co_await gate();
    co_return co_await MemoryStore::read(key);
}

QCoro::Task<> GatedStore::write(QString key, QString value)
{
    co_await gate();
    co_await MemoryStore::write(key, value);
}

QCoro::Task<> GatedStore::remove(QString key)
{
    co_await gate();
    co_await MemoryStore::remove(key);
}

void GatedStore::release()
{
    holding = false;
    Q_EMIT opened();
}
