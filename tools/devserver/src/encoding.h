#pragma once

// Text encodings used by tokens, two-factor keys and links. Inputs and outputs
// are byte strings; decoders return nullopt on malformed input instead of throwing.

#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// RFC 4648 Base32, upper-case alphabet, without "=" padding.
std::string base32Encode(std::string_view bytes);
// Accepts upper or lower case, ignores blanks, hyphens and trailing "=".
std::optional<std::string> base32Decode(std::string_view text);

// RFC 4648 Base64 with the URL-safe alphabet and without padding.
std::string base64UrlEncode(std::string_view bytes);
// Accepts input with or without padding; rejects the standard alphabet's '+' and '/'.
std::optional<std::string> base64UrlDecode(std::string_view text);

// Percent-encodes everything except the RFC 3986 unreserved characters.
std::string percentEncode(std::string_view text);
// Decodes %XX escapes; '+' stays a plus. A broken escape makes the whole text invalid.
std::optional<std::string> percentDecode(std::string_view text);

std::string hexEncode(std::string_view bytes);

} // namespace devserver
