#pragma once

#include "core/platform/platform_info.h"

#include <optional>

// Device facts as a test scripts them; without facts the call fails like an unavailable service.
class FakeDeviceInfo : public DeviceInfoPlatform {
public:
    explicit FakeDeviceInfo(std::optional<DeviceFacts> facts = std::nullopt) : facts(std::move(facts)) {}
    QCoro::Task<DeviceFacts> deviceFacts() override;

    std::optional<DeviceFacts> facts;
    int calls = 0;
};

// Package facts as a test scripts them; without facts the call fails.
class FakePackageInfo : public PackageInfoPlatform {
public:
    explicit FakePackageInfo(std::optional<PackageFacts> facts = std::nullopt) : facts(std::move(facts)) {}
    QCoro::Task<PackageFacts> packageFacts() override;

    std::optional<PackageFacts> facts;
    int calls = 0;
};
