/*
 * Keeps the pairs in a list searched from the front: a repeated key replaces its value in place, a
 * new one goes to the end.
 */
#include "core/device/device_payload.h"

void DevicePayload::insert(const QString &key, const QString &value)
{
    for (auto &entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    _entries.append({key, value});
}

std::optional<QString> DevicePayload::value(const QString &key) const
{
    for (const auto &entry : _entries)
        if (entry.first == key)
            return entry.second;
    return std::nullopt;
}
