#pragma once

#include "core/platform/platform_info.h"
#include "core/platform/secure_store.h"

class ApplicationFolders;
class DesktopSettingsPlatform;
class FileSelector;
class FileSelectorPlatform;

#include <memory>
#include <stdexcept>

// The plug-ins. The executable registers the native ones at start (device information, open panel,
// secure store, package information); the shared-library side installs the file selector, the
// image picker and the application folders (plugin_registrant.h). Tests register fakes. A plug-in
// that was never registered fails the call that needs it with PluginUnavailable.
class PluginUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace plugins {

void registerSecureStore(std::shared_ptr<SecureStore> store);
void registerDeviceInfo(std::shared_ptr<DeviceInfoPlatform> info);
void registerPackageInfo(std::shared_ptr<PackageInfoPlatform> info);
void registerImagePicker(std::shared_ptr<ImagePicker> picker);
void registerFileSelectorPlatform(std::shared_ptr<FileSelectorPlatform> platform);
void registerFileSelector(std::shared_ptr<FileSelector> selector);
void registerApplicationFolders(std::shared_ptr<ApplicationFolders> folders);
void registerDesktopSettings(std::shared_ptr<DesktopSettingsPlatform> settings);

std::shared_ptr<SecureStore> secureStore();
std::shared_ptr<DeviceInfoPlatform> deviceInfo();
std::shared_ptr<PackageInfoPlatform> packageInfo();
std::shared_ptr<ImagePicker> imagePicker();
std::shared_ptr<FileSelectorPlatform> fileSelectorPlatform();
std::shared_ptr<FileSelector> fileSelector();
std::shared_ptr<ApplicationFolders> applicationFolders();
// Nothing when none is registered: the desktop's settings are then the defaults, not an error.
std::shared_ptr<DesktopSettingsPlatform> desktopSettings();

// Forgets every registration (tests).
void reset();

} // namespace plugins
