#pragma once

// Single-use recovery codes that can stand in for a one-time code, "abcd-2fgh" style.

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

inline constexpr int kRecoveryCodeCount = 10;

std::vector<std::string> generateRecoveryCodes(int count = kRecoveryCodeCount);

// Trimmed and lower-cased, so "ABCD-EFGH " matches "abcd-efgh".
std::string normaliseRecoveryCode(std::string_view code);

} // namespace devserver
