#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// What the client says about this installation: platform, model, os_version, app_version and
// device_id, in that order, each printable ASCII and never empty. Empty after a failed start-up
// collection; readers then fall back per key.
class DevicePayload {
public:
    void insert(const QString &key, const QString &value);
    std::optional<QString> value(const QString &key) const;
    const QList<QPair<QString, QString>> &entries() const { return _entries; }
    bool isEmpty() const { return _entries.isEmpty(); }
    bool operator==(const DevicePayload &other) const = default;

private:
    QList<QPair<QString, QString>> _entries;
};
