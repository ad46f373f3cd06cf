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

// A picture asset for showing at most `height` pixels high: of the copies made at build time
// beside it ("name_<height>.png" for "name.png"), the smallest that is at least that high, or the
// asset itself. Decoding a picture costs by its size: the logo's full size is several times what
// the screens show. Equal to load(path) while the bundle is replaced.
std::optional<QByteArray> loadForHeight(const QString &path, int height);

// Replaces the bundle (tests: a missing or malformed file). An empty function restores it.
void setOverride(std::function<std::optional<QByteArray>(const QString &)> loader);

} // namespace assets
