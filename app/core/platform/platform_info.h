#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Facts about the machine, from the platform's device-information service.
struct DeviceFacts {
    QString platform;   // "macos", "linux"
    QString model;      // hardware model identifier
    QString osName;     // "macOS", or the distribution's name
    QString osVersion;  // the operating system's version text
};

class DeviceInfoPlatform {
public:
    virtual ~DeviceInfoPlatform() = default;
    virtual QCoro::Task<DeviceFacts> deviceFacts() = 0;
};

// Version and build number of the installed application.
struct PackageFacts {
    QString version;
    QString buildNumber;
};

class PackageInfoPlatform {
public:
    virtual ~PackageInfoPlatform() = default;
    virtual QCoro::Task<PackageFacts> packageFacts() = 0;
};

enum class ImageSource { gallery, camera };

// Asks the user for one image file. The size and quality limits are a request: a desktop picker
// returns the chosen file unchanged.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // The chosen file's path, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImage(ImageSource source, double maxWidth,
                                                          double maxHeight, int imageQuality) = 0;
};
