#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// A named kind of file the dialog offers as one filter ("Images": png, jpg, jpeg ...).
struct FileTypeGroup {
    QString label;
    QStringList extensions;  // lower case, without the dot; a file matches in any letter case
};

// The platform's open and save panels: the native side of the file selector, registered by the
// executable. Each offers the groups as filters, the first one selected, and "all files" after
// them; `directory` is where the panel starts (empty: the platform's choice).
class FileSelectorPlatform {
public:
    virtual ~FileSelectorPlatform() = default;
    // The chosen file's path, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> acceptedTypes, QString directory) = 0;
    // Where to write, or nothing when the user cancelled. The panel proposes `suggestedName` and
    // asks before an existing file is replaced; it writes nothing itself.
    virtual QCoro::Task<std::optional<QString>> saveFile(QList<FileTypeGroup> acceptedTypes, QString directory,
                                                         QString suggestedName) = 0;
};

// What the dialogs call the kinds of file the client offers, in the interface's language. The
// root sets them whenever the catalogue changes; until then they are English.
struct FileKindNames {
    QString images = QStringLiteral("Images");
    QString textFiles = QStringLiteral("Text files");
};

// The file selector the client calls: it asks the platform's panels, with the groups tidied
// (extensions in lower case, without a dot, each once). Installed by the shared-library side of
// the plug-in registration.
class FileSelector {
public:
    explicit FileSelector(std::shared_ptr<FileSelectorPlatform> platform);

    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> acceptedTypes, QString initialDirectory);
    QCoro::Task<std::optional<QString>> saveFile(QList<FileTypeGroup> acceptedTypes, QString initialDirectory,
                                                 QString suggestedName);

    static FileKindNames kindNames();
    static void setKindNames(FileKindNames names);

private:
    std::shared_ptr<FileSelectorPlatform> _platform;
};
