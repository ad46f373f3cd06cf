/*
 * Builds each log line in full before taking the lock, so lines from different threads never mix.
 */
#include "log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace devserver {

void logLine(std::string_view message)
{
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    localtime_r(&now, &parts);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &parts);

    // User-supplied text (an e-mail address) must not forge extra log lines.
    std::string line = std::string("[") + stamp + "] ";
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, count as
    // below 0x20 and become '?'.
    for (char c : message)
        line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    line += '\n';
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace devserver
