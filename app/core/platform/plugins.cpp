/*
 * Holds one shared pointer per kind of plug-in in a single process-wide registry. The register
 * functions fill its slots and the getters hand out shared ownership of what is there. An empty
 * slot makes a getter throw, except for the desktop settings, where null is a normal answer.
 */
#include "core/platform/plugins.h"

#include "core/platform/application_folders.h"
#include "core/platform/file_selector.h"

namespace plugins {
namespace {
struct Registry {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<DeviceInfoPlatform> deviceInfo;
    std::shared_ptr<PackageInfoPlatform> packageInfo;
    std::shared_ptr<ImagePicker> imagePicker;
    std::shared_ptr<FileSelectorPlatform> fileSelectorPlatform;
    std::shared_ptr<FileSelector> fileSelector;
    std::shared_ptr<ApplicationFolders> applicationFolders;
    std::shared_ptr<DesktopSettingsPlatform> desktopSettings;
};

// Built on first use, so registration does not depend on the order in which static objects of
// other source files are initialised.
Registry &registry()
{
    static Registry r;
    return r;
}

// Turns an empty slot into an exception that names the plug-in: "image picker" gives "No image
// picker plug-in is registered". Callers of the getters built on it therefore never receive null.
template<typename T>
std::shared_ptr<T> require(const std::shared_ptr<T> &p, const char *name)
{
    if (!p)
        throw PluginUnavailable(std::string("No ") + name + " plug-in is registered");
    return p;
}
} // namespace

// Registering again replaces the earlier entry, and a null pointer empties the slot; the same
// holds for the other register functions.
void registerSecureStore(std::shared_ptr<SecureStore> store) { registry().secureStore = std::move(store); }
void registerDeviceInfo(std::shared_ptr<DeviceInfoPlatform> info) { registry().deviceInfo = std::move(info); }
void registerPackageInfo(std::shared_ptr<PackageInfoPlatform> info) { registry().packageInfo = std::move(info); }
void registerImagePicker(std::shared_ptr<ImagePicker> picker) { registry().imagePicker = std::move(picker); }
void registerFileSelectorPlatform(std::shared_ptr<FileSelectorPlatform> platform)
{
    registry().fileSelectorPlatform = std::move(platform);
}
void registerFileSelector(std::shared_ptr<FileSelector> selector) { registry().fileSelector = std::move(selector); }
void registerApplicationFolders(std::shared_ptr<ApplicationFolders> folders)
{
    registry().applicationFolders = std::move(folders);
}
void registerDesktopSettings(std::shared_ptr<DesktopSettingsPlatform> settings)
{
    registry().desktopSettings = std::move(settings);
}

std::shared_ptr<SecureStore> secureStore() { return require(registry().secureStore, "secure store"); }
std::shared_ptr<DeviceInfoPlatform> deviceInfo() { return require(registry().deviceInfo, "device information"); }
std::shared_ptr<PackageInfoPlatform> packageInfo() { return require(registry().packageInfo, "package information"); }
std::shared_ptr<ImagePicker> imagePicker() { return require(registry().imagePicker, "image picker"); }
std::shared_ptr<FileSelectorPlatform> fileSelectorPlatform()
{
    return require(registry().fileSelectorPlatform, "open panel");
}
std::shared_ptr<FileSelector> fileSelector() { return require(registry().fileSelector, "file selector"); }
std::shared_ptr<ApplicationFolders> applicationFolders()
{
    return require(registry().applicationFolders, "application folders");
}

// Bypasses require(), so callers must test the result for null before using it.
std::shared_ptr<DesktopSettingsPlatform> desktopSettings() { return registry().desktopSettings; }

// Assigning a fresh Registry clears every slot, including fields added later. Whoever still holds
// a pointer from a getter keeps that plug-in alive.
void reset() { registry() = Registry{}; }

} // namespace plugins
