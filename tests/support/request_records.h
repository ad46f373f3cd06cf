#pragma once

#include "core/device/device_payload.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the development server's request records ({"method", "path", "query", "headers", "body"}).
namespace records {

inline QString text(const Json &record, const char *member)
{
    const auto it = record.find(member);
    return it != record.end() && it->is_string() ? json::toQString(it->get<std::string>()) : QString();
}

// A header of the record (names compared case-insensitively), or nothing.
inline std::optional<QString> header(const Json &record, const QString &name)
{
    const auto headers = record.find("headers");
    if (headers == record.end() || !headers->is_object())
        return std::nullopt;
    for (const auto &[key, value] : headers->items()) {
        if (json::toQString(key).compare(name, Qt::CaseInsensitive) == 0 && value.is_string())
            return json::toQString(value.get<std::string>());
    }
    return std::nullopt;
}

inline QStringList headerNames(const Json &record)
{
    QStringList names;
    if (const auto headers = record.find("headers"); headers != record.end() && headers->is_object())
        for (const auto &[key, value] : headers->items())
            names << json::toQString(key);
    return names;
}

// Equal as JSON values, whatever the member order (the record does not keep it).
inline bool sameJson(const Json &a, const Json &b)
{
    return nlohmann::json::parse(json::serialize(a).toStdString()) == nlohmann::json::parse(json::serialize(b).toStdString());
}

// What is wrong with a record's device headers, or an empty text when all five carry the payload's values.
inline QString deviceHeaderProblems(const Json &record, const DevicePayload &device)
{
    static const std::pair<const char *, const char *> pairs[] = {
        {"X-Device-Platform", "platform"}, {"X-Device-Model", "model"}, {"X-OS-Version", "os_version"},
        {"X-App-Version", "app_version"}, {"X-Device-Id", "device_id"}};
    QStringList problems;
    for (const auto &[name, key] : pairs) {
        const auto sent = header(record, QLatin1String(name));
        const QString expected = device.value(QLatin1String(key)).value_or(QStringLiteral("unknown"));
        if (sent != expected)
            problems << QStringLiteral("%1: %2").arg(QLatin1String(name), sent.value_or(QStringLiteral("<missing>")));
    }
    return problems.join(QStringLiteral(", "));
}

} // namespace records
