#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Reads the application's shipped files by their asset path
// ("lib/core/localization/i18n/languages.json"). They are embedded as Qt resources.
namespace assets {

// The file's bytes, or nothing when there is no such asset.
std::optional<QByteArray> load(const QString &path);

// Replaces the bundle (tests: a missing or malformed file). An empty function restores it.
void setOverride(std::function<std::optional<QByteArray>(const QString &)> loader);

} // namespace assets
