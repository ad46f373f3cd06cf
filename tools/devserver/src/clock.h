#pragma once

#include <cstdint>
#include <string>

namespace devserver {

// Unix time in whole seconds.
std::int64_t nowSeconds();

// "2024-03-05T14:07:00Z": ISO 8601, UTC, whole seconds.
std::string isoUtc(std::int64_t unixSeconds);

} // namespace devserver
