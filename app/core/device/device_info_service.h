#pragma once

#include "core/device/device_payload.h"
#include "core/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class SecureStore;

// Builds the device payload from the package facts, the device facts and the persistent device
// identifier. Each source falls back to "unknown" on its own, so collect() does not fail.
// Shared-owned (see task_runner.h).
class DeviceInfoService : public std::enable_shared_from_this<DeviceInfoService> {
public:
    explicit DeviceInfoService(std::shared_ptr<SecureStore> storage);

    QCoro::Task<DevicePayload> collect();

private:
    friend class DeviceInfoServiceTest;

    // Keeps printable ASCII only, trims, and gives "unknown" for what is left empty.
    static QString _ascii(const QString &text);
    // 32 lowercase hexadecimal digits from the system's secure random source.
    static QString _randomHex();

    // The stored identifier, or a new one written under device_id. Store failures pass through.
    QCoro::Task<QString> _deviceId();

    std::shared_ptr<SecureStore> _storage;
};

// Fixed at start-up; reading it from any other registry fails with a not-implemented error.
extern const Provider<DevicePayload> deviceInfoProvider;
