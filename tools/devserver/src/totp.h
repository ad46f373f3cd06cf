#pragma once

// Time-based one-time passwords (RFC 6238 over RFC 4226): HMAC-SHA1, 30-second steps.

#include <cstdint>
#include <string>
#include <string_view>

namespace devserver {

constexpr int kTotpStepSeconds = 30;
constexpr int kTotpDigits = 6;

// The HOTP value of one counter, left-padded with zeros to `digits` (6 to 9).
std::string hotp(std::string_view key, std::uint64_t counter, int digits = kTotpDigits);

// The code valid at `unixTime` for the raw (not Base32) key.
std::string totp(std::string_view key, std::int64_t unixTime, int digits = kTotpDigits);

// Accepts the code of the current step and of `window` steps either side.
// Blanks inside the code are ignored, anything else that is not a digit fails.
bool verifyTotp(std::string_view key, std::string_view code, std::int64_t unixTime, int window = 1);

} // namespace devserver
