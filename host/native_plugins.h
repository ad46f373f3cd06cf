#pragma once

#include "core/platform/platform_info.h"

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

// A file-open dialog for image files. The size and quality request is not applied: the chosen
// file is returned unchanged.
class FileDialogImagePicker : public ImagePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage(ImageSource source, double maxWidth, double maxHeight,
                                                  int imageQuality) override;
};

// Registers the four native plug-ins, in order: device information, file selector, secure store,
// package information.
void registerNativePlugins();
