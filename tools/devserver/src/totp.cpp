/*
 * Computes and checks one-time codes. totp turns a time into a step number and hands it to hotp as
 * the counter, and verifyTotp compares the cleaned-up input with the totp of each step in its
 * window. Nothing is remembered between calls, so a code stays acceptable for as long as its step
 * is inside the window.
 */
#include "totp.h"

#include "crypto.h"

namespace devserver {

std::string hotp(std::string_view key, std::uint64_t counter, int digits)
{
    std::string message(8, '\0');
    // The counter is hashed as eight bytes, most significant first, whatever the byte order of the
    // machine.
    for (int i = 7; i >= 0; --i) {
        message[static_cast<std::size_t>(i)] = static_cast<char>(counter & 0xFF);
        counter >>= 8;
    }
    const std::string mac = hmacSha1(key, message);
    const auto byteAt = [&mac](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(mac[i])); };

    // Dynamic truncation: the low nibble of the last byte picks four bytes.
    const std::size_t offset = byteAt(mac.size() - 1) & 0x0F;
    // The offset is at most 15, so the last byte read is 18 of the 20 in a SHA-1 MAC. The 0x7F
    // mask drops the top bit and leaves a 31-bit number.
    const std::uint32_t binary = ((byteAt(offset) & 0x7F) << 24) | (byteAt(offset + 1) << 16)
        | (byteAt(offset + 2) << 8) | byteAt(offset + 3);

    std::uint32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    std::string code = std::to_string(binary % modulus);
    // A remainder of 1234 with six digits becomes "001234".
    if (code.size() < static_cast<std::size_t>(digits))
        code.insert(0, static_cast<std::size_t>(digits) - code.size(), '0');
    return code;
}

std::string totp(std::string_view key, std::int64_t unixTime, int digits)
{
    const std::int64_t step = unixTime >= 0 ? unixTime / kTotpStepSeconds : 0;
    return hotp(key, static_cast<std::uint64_t>(step), digits);
}

bool verifyTotp(std::string_view key, std::string_view code, std::int64_t unixTime, int window)
{
    std::string digitsOnly;
    for (char c : code) {
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            return false;
        digitsOnly += c;
    }
    if (digitsOnly.size() != static_cast<std::size_t>(kTotpDigits) || key.empty())
        return false;

    bool matched = false;
    // At time 59 with window 1 the candidates are 29, 59 and 89, which are steps 0, 1 and 2.
    for (int delta = -window; delta <= window; ++delta) {
        const std::int64_t at = unixTime + static_cast<std::int64_t>(delta) * kTotpStepSeconds;
        if (at < 0)
            continue;
        // No early exit: every candidate costs the same.
        matched = constantTimeEquals(totp(key, at), digitsOnly) || matched;
    }
    return matched;
}

} // namespace devserver
