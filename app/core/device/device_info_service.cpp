/*
 * Gathers what identifies this installation into one payload. collect() asks the package plugin,
 * the device plugin and the secure store one after another, catching failures per source, then
 * passes each text through _ascii before inserting it. _deviceId() reuses the stored identifier,
 * or creates one with _randomHex() and stores it.
 */
#include "core/device/device_info_service.h"

#include "core/platform/plugins.h"
#include "core/storage/token_storage.h"

#include <QRandomGenerator>

namespace {
const QString unknown = QStringLiteral("unknown");
}

const Provider<DevicePayload> deviceInfoProvider{"deviceInfoProvider", [](ProviderContainer &) -> std::shared_ptr<DevicePayload> {
    throw NotImplementedError("A deviceInfoProvider-t a main()-ben override-olni kell.");
}};

DeviceInfoService::DeviceInfoService(std::shared_ptr<SecureStore> storage) : _storage(std::move(storage)) {}

QCoro::Task<DevicePayload> DeviceInfoService::collect()
{
    // Holds a reference in the coroutine frame, so the service and its _storage survive the
    // suspensions even if the caller drops its own. The object must already be owned by a
    // shared_ptr.
    const auto self = shared_from_this();
    QString appVersion = unknown;
    try {
        const PackageFacts package = co_await plugins::packageInfo()->packageFacts();
        appVersion = package.version + QLatin1Char('+') + package.buildNumber;
    } catch (...) {
    }

    QString platform = unknown;
    QString model = unknown;
    QString osVersion = unknown;
    try {
        // One call supplies all three values, so its failure leaves all three at "unknown".
        const DeviceFacts facts = co_await plugins::deviceInfo()->deviceFacts();
        platform = facts.platform;
        model = facts.model;
        osVersion = facts.osName + QLatin1Char(' ') + facts.osVersion;
    } catch (...) {
    }

    QString deviceId = unknown;
    try {
        deviceId = co_await _deviceId();
    } catch (...) {
    }

    DevicePayload payload;
    payload.insert(QStringLiteral("platform"), _ascii(platform));
    payload.insert(QStringLiteral("model"), _ascii(model));
    payload.insert(QStringLiteral("os_version"), _ascii(osVersion));
    payload.insert(QStringLiteral("app_version"), _ascii(appVersion));
    payload.insert(QStringLiteral("device_id"), _ascii(deviceId));
    co_return payload;
}

QString DeviceInfoService::_ascii(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar unit : text) {
        // Filtered before trimming, since a dropped character can leave a space at the edge: "é
        // Tab" becomes " Tab", then "Tab".
        if (unit.unicode() >= 32 && unit.unicode() <= 126)
            kept.append(unit);
    }
    kept = kept.trimmed();
    return kept.isEmpty() ? unknown : kept;
}

QString DeviceInfoService::_randomHex()
{
    QString hex;
    hex.reserve(32);
    // QRandomGenerator::system() draws from the operating system's secure source.
    for (int i = 0; i < 16; ++i)
        hex += QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(256), 2, 16, QLatin1Char('0'));
    return hex;
}

QCoro::Task<QString> DeviceInfoService::_deviceId()
{
    const std::optional<QString> stored = co_await _storage->read(storage_keys::deviceId);
    if (stored)
        co_return *stored;
    const QString created = _randomHex();
    // Written before it is returned: if the write throws, the new identifier is lost and collect()
    // reports "unknown".
    co_await _storage->write(storage_keys::deviceId, created);
    co_return created;
}
