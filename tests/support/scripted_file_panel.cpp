/*
 * Answers file dialogs without showing one: each call is logged with its arguments and then
 * completes, without suspending, with whatever `chosen` holds at that moment.
 */
#include "support/scripted_file_panel.h"

#include "core/platform/plugins.h"

QCoro::Task<std::optional<QString>> ScriptedFilePanel::openFile(QList<FileTypeGroup> acceptedTypes, QString directory)
{
    calls.append({false, std::move(acceptedTypes), std::move(directory), QString()});
    co_return chosen;
}

QCoro::Task<std::optional<QString>> ScriptedFilePanel::saveFile(QList<FileTypeGroup> acceptedTypes, QString directory,
                                                                QString suggestedName)
{
    calls.append({true, std::move(acceptedTypes), std::move(directory), std::move(suggestedName)});
    co_return chosen;
}

std::shared_ptr<ScriptedFilePanel> ScriptedFilePanel::install()
{
    // One shared panel serves both registrations and the caller, so setting `chosen` after
    // install() still decides what later calls return.
    auto panel = std::make_shared<ScriptedFilePanel>();
    plugins::registerFileSelectorPlatform(panel);
    plugins::registerFileSelector(std::make_shared<FileSelector>(panel));
    return panel;
}
