#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The platform's open panel: the native side of the file selector, registered by the executable.
class FileSelectorPlatform {
public:
    virtual ~FileSelectorPlatform() = default;
    // The chosen file's path, or nothing when the user cancelled. `mimeTypes` limit what can be
    // chosen (none: anything); `directory` is where the panel starts (empty: the platform's choice).
    virtual QCoro::Task<std::optional<QString>> openFile(QStringList mimeTypes, QString directory) = 0;
};

// A named group of acceptable files ("Images": image/png, image/jpeg ...).
struct FileTypeGroup {
    QString label;
    QStringList mimeTypes;
};

// The file selector the client calls: it asks the platform's open panel for one file of the given
// groups. Installed by the shared-library side of the plug-in registration.
class FileSelector {
public:
    explicit FileSelector(std::shared_ptr<FileSelectorPlatform> platform);

    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> acceptedTypes, QString initialDirectory);

private:
    std::shared_ptr<FileSelectorPlatform> _platform;
};
