#pragma once

#include "core/platform/secure_store.h"

#include <QMap>
#include <QStringList>

// A secure store in memory. `log` records every operation as "read key", "write key", "remove key".
class MemoryStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool keepsBetweenRuns() const override { return keepsValues; }

    QMap<QString, QString> values;
    QStringList log;
    // Keys whose deletion fails (to test the clearing order).
    QStringList failingRemovals;
    // False: as a store that refused earlier in the run and now keeps what it gets for the run only.
    bool keepsValues = true;
};

// A secure store that refuses every operation.
class RefusingStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};
