#pragma once

#include "core/platform/file_selector.h"
#include "core/platform/platform_info.h"

#include <QList>
#include <QString>

#include <functional>

// The machine's model and operating system.
class NativeDeviceInfo : public DeviceInfoPlatform {
public:
    QCoro::Task<DeviceFacts> deviceFacts() override;
};

// The version and build number this executable was built with.
class NativePackageInfo : public PackageInfoPlatform {
public:
    QCoro::Task<PackageFacts> packageFacts() override;
};

// The open and save panels: a QFileDialog (the platform's own dialog where Qt has one), modal to
// the window. Each group is one filter that matches its extensions in any letter case, the first
// selected, then Qt's "All files".
class FileDialogSelector : public FileSelectorPlatform {
public:
    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> acceptedTypes, QString directory) override;
    QCoro::Task<std::optional<QString>> saveFile(QList<FileTypeGroup> acceptedTypes, QString directory,
                                                 QString suggestedName) override;

    // The dialog's filters for the groups.
    static QStringList nameFilters(const QList<FileTypeGroup> &groups);
};

// One native plug-in: its name and what registers it.
struct NativePlugin {
    QString name;
    std::function<void()> registerPlugin;
};

// The native plug-ins in registration order: device information, file selector, secure store,
// package information.
QList<NativePlugin> nativePlugins();

// Registers them all, in that order, then the desktop's settings. Runs before the shared-library
// side installs its plug-ins.
void registerNativePlugins();
