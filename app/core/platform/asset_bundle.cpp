/*
 * Reads files from the embedded resources under ":/", unless a replacement loader is set. That
 * loader is one process-wide function which both lookups consult first, so while it is set the
 * resources are not touched.
 */
#include "core/platform/asset_bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace assets {
namespace {
std::function<std::optional<QByteArray>(const QString &)> &overrideLoader()
{
    static std::function<std::optional<QByteArray>(const QString &)> loader;
    return loader;
}
} // namespace

std::optional<QByteArray> load(const QString &path)
{
    if (overrideLoader())
        return overrideLoader()(path);
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QByteArray> loadForHeight(const QString &path, int height)
{
    if (overrideLoader())
        return load(path);
    // For "img/logo.png" the copies match "logo_*.png" in "img". With 64 and 128 present, height
    // 100 takes logo_128.png; height 200 leaves best at 0, which loads the original.
    const QFileInfo asset(path);
    const QString prefix = asset.completeBaseName() + QLatin1Char('_');
    const QString suffix = QLatin1Char('.') + asset.suffix();
    int best = 0;
    const QDir folder(QStringLiteral(":/") + asset.path());
    for (const QString &name : folder.entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files)) {
        bool ok = false;
        // Zero for a name like "logo_.png"; toInt then reports failure and the entry is skipped.
        const qsizetype digits = name.size() - prefix.size() - suffix.size();
        const int size = QStringView(name).sliced(prefix.size(), digits).toInt(&ok);
        if (ok && size >= height && (best == 0 || size < best))
            best = size;
    }
    return load(best == 0 ? path : asset.path() + QLatin1Char('/') + prefix + QString::number(best) + suffix);
}

void setOverride(std::function<std::optional<QByteArray>(const QString &)> loader)
{
    overrideLoader() = std::move(loader);
}

} // namespace assets
