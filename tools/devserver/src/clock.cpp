/*
 * Reads the system clock in whole seconds, shifted by the configured offset, and formats Unix
 * times as UTC text.
 */
#include "clock.h"

#include <chrono>
#include <ctime>

namespace devserver {

std::int64_t SystemClock::nowSeconds() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + m_offset;
}

std::string isoUtc(std::int64_t unixSeconds)
{
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    // A four-digit year gives 20 characters plus the terminating zero.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

} // namespace devserver
