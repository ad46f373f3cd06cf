#include "core/platform/file_selector.h"

#include "core/platform/plugins.h"

FileSelector::FileSelector(std::shared_ptr<FileSelectorPlatform> platform) : _platform(std::move(platform))
{
    if (!_platform)
        throw PluginUnavailable("the executable registered no open panel");
}

QCoro::Task<std::optional<QString>> FileSelector::openFile(QList<FileTypeGroup> acceptedTypes, QString initialDirectory)
{
    QStringList mimeTypes;
    for (const FileTypeGroup &group : acceptedTypes) {
        for (const QString &type : group.mimeTypes) {
            if (!mimeTypes.contains(type))
                mimeTypes.append(type);
        }
    }
    co_return co_await _platform->openFile(std::move(mimeTypes), std::move(initialDirectory));
}
