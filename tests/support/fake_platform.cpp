/*
 * Both fakes count a call before looking at `facts`, so `calls` includes failed ones; the
 * exception surfaces when the task is awaited.
 */
#include "support/fake_platform.h"

#include <stdexcept>

QCoro::Task<DeviceFacts> FakeDeviceInfo::deviceFacts()
{
    ++calls;
    if (!facts)
        throw std::runtime_error("device information unavailable");
    co_return *facts;
}

QCoro::Task<PackageFacts> FakePackageInfo::packageFacts()
{
    ++calls;
    if (!facts)
        throw std::runtime_error("package information unavailable");
    co_return *facts;
}
