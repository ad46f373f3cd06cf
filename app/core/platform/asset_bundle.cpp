#include "core/platform/asset_bundle.h"

#include <QFile>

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

void setOverride(std::function<std::optional<QByteArray>(const QString &)> loader)
{
    overrideLoader() = std::move(loader);
}

} // namespace assets
