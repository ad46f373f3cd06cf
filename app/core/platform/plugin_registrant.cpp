/*
 * Lists the plug-ins as named install functions and runs them one after another, each in its own
 * try block. Nothing is constructed while the list is built; that happens when an entry's function
 * runs.
 */
#include "core/platform/plugin_registrant.h"

#include "core/platform/application_folders.h"
#include "core/platform/file_selector.h"
#include "core/platform/file_selector_image_picker.h"
#include "core/platform/plugins.h"
#include "core/state/task_runner.h"

#include <QDebug>

namespace plugins {

QList<SharedPlugin> sharedPlugins()
{
    // The first entry throws PluginUnavailable if no open panel is registered by then. The image
    // picker still installs, because it looks up the selector only when picking.
    return {
        {QStringLiteral("file selector"),
         [] { registerFileSelector(std::make_shared<FileSelector>(fileSelectorPlatform())); }},
        {QStringLiteral("image picker"), [] { registerImagePicker(std::make_shared<FileSelectorImagePicker>()); }},
        {QStringLiteral("application folders"),
         [] { registerApplicationFolders(std::make_shared<ApplicationFolders>()); }},
    };
}

void installSharedPlugins(const QList<SharedPlugin> &plugins)
{
    for (const SharedPlugin &plugin : plugins) {
        try {
            // An install function constructs before it registers, so a throwing constructor leaves
            // that plug-in's earlier registration untouched.
            plugin.install();
        } catch (...) {
            qWarning().noquote() << QStringLiteral("Plug-in '%1' could not be installed: %2")
                                        .arg(plugin.name, describeException(std::current_exception()));
        }
    }
}

} // namespace plugins
