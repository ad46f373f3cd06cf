#pragma once

// Checks of user input that mirror the client's own form rules, so a request the
// client accepts is not refused for a different reason here.

#include <string>
#include <string_view>

namespace devserver {

constexpr std::size_t kMinPasswordLength = 8;

std::string trimmed(std::string_view text);

// The key under which an address is unique: trimmed, ASCII letters lower-cased.
std::string emailKey(std::string_view email);

// local@label.label... with an ASCII-only local part and labels, last label >= 2 characters.
bool isValidEmail(std::string_view email);

// Length in UTF-16 code units, as the client counts; invalid UTF-8 bytes count one each.
std::size_t utf16Length(std::string_view utf8);

} // namespace devserver
