#pragma once

#include "support/fake_stores.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

// A MemoryStore whose operations, while `holding` is on, wait until the test lets them through
// (resumed from the signal, in the order they began). For orderings where the store answers late.
class GatedStore : public QObject, public MemoryStore {
    Q_OBJECT
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Lets the waiting operations go on; later ones pass straight through.
    void release();
    // Lets only the operation that began last go on; the others, and later ones, keep waiting.
    void releaseNewest();
    int waiting() const { return int(_waiting.size()); }

    bool holding = true;
    // Only operations on this key wait; the others pass straight through.
    std::optional<QString> onlyKey;
    // A waiting read answers with the value the key had when it was asked (a slow store), not
    // with the one it has when released.
    bool readsWhenAsked = false;
    // Every operation as it is asked for ("read key", "write key", "remove key"), before the
    // gate: a test sees at once whether the client asked, held or not. (`log` has them once done.)
    QStringList asked;

Q_SIGNALS:
    void opened();

private:
    QCoro::Task<> gate(QString key);

    QList<quint64> _waiting;  // tickets, oldest first
    QSet<quint64> _released;
    quint64 _nextTicket = 0;
};
