#pragma once

#include "core/platform/file_selector.h"

#include <QList>
#include <QString>

#include <optional>

// The platform's open and save panels as a test scripts them: each hands back `chosen` (nothing:
// the user cancelled) and records what it was asked.
class ScriptedFilePanel : public FileSelectorPlatform {
public:
    struct Call {
        bool save = false;
        QList<FileTypeGroup> groups;
        QString directory;
        QString suggestedName;  // save panels only
    };

    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> acceptedTypes, QString directory) override;
    QCoro::Task<std::optional<QString>> saveFile(QList<FileTypeGroup> acceptedTypes, QString directory,
                                                 QString suggestedName) override;

    // Registers the panel and a file selector over it, as the executable and the shared library do.
    static std::shared_ptr<ScriptedFilePanel> install();

    std::optional<QString> chosen;
    QList<Call> calls;
};
