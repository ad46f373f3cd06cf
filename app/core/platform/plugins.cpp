#include "core/platform/plugins.h"

namespace plugins {
namespace {
struct Registry {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<DeviceInfoPlatform> deviceInfo;
    std::shared_ptr<PackageInfoPlatform> packageInfo;
    std::shared_ptr<ImagePicker> imagePicker;
};

Registry &registry()
{
    static Registry r;
    return r;
}

template<typename T>
std::shared_ptr<T> require(const std::shared_ptr<T> &p, const char *name)
{
    if (!p)
        throw PluginUnavailable(std::string("No ") + name + " plug-in is registered");
    return p;
}
} // namespace

void registerSecureStore(std::shared_ptr<SecureStore> store) { registry().secureStore = std::move(store); }
void registerDeviceInfo(std::shared_ptr<DeviceInfoPlatform> info) { registry().deviceInfo = std::move(info); }
void registerPackageInfo(std::shared_ptr<PackageInfoPlatform> info) { registry().packageInfo = std::move(info); }
void registerImagePicker(std::shared_ptr<ImagePicker> picker) { registry().imagePicker = std::move(picker); }

std::shared_ptr<SecureStore> secureStore() { return require(registry().secureStore, "secure store"); }
std::shared_ptr<DeviceInfoPlatform> deviceInfo() { return require(registry().deviceInfo, "device information"); }
std::shared_ptr<PackageInfoPlatform> packageInfo() { return require(registry().packageInfo, "package information"); }
std::shared_ptr<ImagePicker> imagePicker() { return require(registry().imagePicker, "image picker"); }

void reset() { registry() = Registry{}; }

} // namespace plugins
