/*
 * Stands between callers and the platform's panels: each request has its filter groups normalised,
 * is passed on, and the panel's answer comes back unchanged. The names for kinds of file are
 * separate, process-wide state, shared by every selector and usable without one.
 */
#include "core/platform/file_selector.h"

#include "core/platform/plugins.h"

namespace {

FileKindNames &currentKindNames()
{
    static FileKindNames names;
    return names;
}

// Works on its own copy, so the caller's groups stay as they were. Duplicates are compared after
// the dots and upper case are gone: ".PNG", "png" and "." become just "png". A group left with no
// extensions is still passed on.
QList<FileTypeGroup> tidied(QList<FileTypeGroup> groups)
{
    for (FileTypeGroup &group : groups) {
        QStringList extensions;
        for (QString extension : std::as_const(group.extensions)) {
            while (extension.startsWith(QLatin1Char('.')))
                extension.remove(0, 1);
            extension = extension.toLower();
            if (!extension.isEmpty() && !extensions.contains(extension))
                extensions.append(extension);
        }
        group.extensions = extensions;
    }
    return groups;
}

} // namespace

FileSelector::FileSelector(std::shared_ptr<FileSelectorPlatform> platform) : _platform(std::move(platform))
{
    // Checked here so that the panel calls below can use the pointer without a test.
    if (!_platform)
        throw PluginUnavailable("the executable registered no open panel");
}

QCoro::Task<std::optional<QString>> FileSelector::openFile(QList<FileTypeGroup> acceptedTypes, QString initialDirectory)
{
    co_return co_await _platform->openFile(tidied(std::move(acceptedTypes)), std::move(initialDirectory));
}

QCoro::Task<std::optional<QString>> FileSelector::saveFile(QList<FileTypeGroup> acceptedTypes, QString initialDirectory,
                                                           QString suggestedName)
{
    co_return co_await _platform->saveFile(tidied(std::move(acceptedTypes)), std::move(initialDirectory),
                                           std::move(suggestedName));
}

FileKindNames FileSelector::kindNames()
{
    return currentKindNames();
}

void FileSelector::setKindNames(FileKindNames names)
{
    currentKindNames() = std::move(names);
}
