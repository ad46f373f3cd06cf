#pragma once

#include "core/platform/platform_info.h"
#include "core/platform/secure_store.h"

#include <memory>
#include <stdexcept>

// The native plug-ins, registered by the executable at start (tests register fakes). A plug-in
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

std::shared_ptr<SecureStore> secureStore();
std::shared_ptr<DeviceInfoPlatform> deviceInfo();
std::shared_ptr<PackageInfoPlatform> packageInfo();
std::shared_ptr<ImagePicker> imagePicker();

// Forgets every registration (tests).
void reset();

} // namespace plugins
