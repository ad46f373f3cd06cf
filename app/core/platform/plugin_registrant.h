#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace plugins {

// One plug-in of the shared-library side: its name for diagnostics and what installs it.
struct SharedPlugin {
    QString name;
    std::function<void()> install;
};

// The shared-library side of the plug-ins, in installation order: file selector (over the open
// panel that the executable registered), image picker, application folders.
QList<SharedPlugin> sharedPlugins();

// Installs each plug-in on its own. One that throws is reported with one qWarning line naming it
// and the error, and the next one is still installed: the features that need the failed one fail
// later, when they call it. Runs after the executable registered its native plug-ins and before
// the start-up sequence.
void installSharedPlugins(const QList<SharedPlugin> &plugins = sharedPlugins());

} // namespace plugins
