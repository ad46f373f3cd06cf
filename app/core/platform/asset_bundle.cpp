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
    const QFileInfo asset(path);
    const QString prefix = asset.completeBaseName() + QLatin1Char('_');
    const QString suffix = QLatin1Char('.') + asset.suffix();
    int best = 0;
    const QStringList copies = QDir(QStringLiteral(":/") + asset.path()).entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files);
    for (const QString &name : copies) {
        bool ok = false;
        const int size = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - suffix.size()).toInt(&ok);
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
