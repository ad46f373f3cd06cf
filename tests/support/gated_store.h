#pragma once

#include "support/fake_stores.h"

#include <QObject>

// A MemoryStore whose operations, while `holding` is on, wait until release() lets every waiting
// one through (resumed from the event loop). For orderings where the store answers late.
class GatedStore : public QObject, public MemoryStore {
    Q_OBJECT
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Lets the waiting operations go on; later ones pass straight through.
    void release();
    int waiting() const { return _waiting; }

    bool holding = true;

Q_SIGNALS:
    void opened();

private:
    QCoro::Task<> gate();

    int _waiting = 0;
};
