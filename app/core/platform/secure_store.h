#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system's credential store, one text value per key under one fixed service name.
// Every operation may fail with SecureStoreError; TokenStorage turns failures into "nothing".
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Nothing when no value is stored under the key; the empty text when the empty text is.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that is not stored succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
    // False once what is written stays in this run's memory only (the store has refused).
    virtual bool keepsBetweenRuns() const { return true; }
};
