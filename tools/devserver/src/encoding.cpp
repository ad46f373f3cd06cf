/*
 * Converts byte strings to and from Base32, URL-safe Base64, percent escapes and hex. Both base
 * coders run through encodeGroups() and decodeGroups(), which push bits through a BitPacker and
 * differ only in group width, alphabet and skipped characters; the public functions supply those
 * and strip padding. The character helpers return -1 for anything outside their alphabet, and the
 * decoders turn that into nullopt for the whole text.
 */
#include "encoding.h"

#include "bit_packer.h"

#include <cstdint>

namespace devserver {

namespace {

constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view kBase64UrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Letters of either case give 0 to 25 and the digits 26 to 31: '7' is 5 + 26 = 31.
int base32Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '2' && c <= '7')
        return c - '2' + 26;
    return -1;
}

int base64UrlValue(char c)
{
    // The position in the alphabet is the value, so '-' gives 62 and '_' 63.
    const auto pos = kBase64UrlAlphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// Bytes as letters of `width` bits each (Base32: 5, Base64: 6), the last one filled with zero bits.
std::string encodeGroups(std::string_view bytes, int width, std::string_view alphabet)
{
    std::string out;
    BitPacker packer(width);
    const auto letter = [&](std::uint32_t value) { out += alphabet[value]; };
    for (unsigned char byte : bytes)
        packer.add(byte, 8, letter);
    // In Base32 the byte 0x66 (01100110) gives 01100 = 12, 'M'; the remaining 110 is filled to
    // 11000 = 24, 'Y', so the result is "MY".
    packer.flush(letter);
    return out;
}

// The reverse: the bits of the letters regrouped as bytes; the bits that make no whole byte are
// the encoder's fill. Characters in `skipped` are passed over; any other unknown one fails.
std::optional<std::string> decodeGroups(std::string_view text, int width, int (*valueOf)(char),
                                        std::string_view skipped)
{
    std::string out;
    BitPacker packer(8);
    const auto byte = [&](std::uint32_t value) { out += static_cast<char>(value); };
    for (char c : text) {
        if (skipped.find(c) != std::string_view::npos)
            continue;
        const int value = valueOf(c);
        if (value < 0)
            return std::nullopt;
        packer.add(static_cast<std::uint32_t>(value), width, byte);
    }
    // The packer is deliberately not flushed: "MY" carries ten bits, of which eight make the byte
    // 0x66 and the last two are dropped.
    return out;
}

} // namespace

std::string base32Encode(std::string_view bytes)
{
    return encodeGroups(bytes, 5, kBase32Alphabet);
}

std::optional<std::string> base32Decode(std::string_view text)
{
    // Padding is accepted only at the end; an '=' further in has no value and fails the decoding.
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    return decodeGroups(text, 5, base32Value, " -");
}

std::string base64UrlEncode(std::string_view bytes)
{
    return encodeGroups(bytes, 6, kBase64UrlAlphabet);
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single leftover character can't encode a whole byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    return decodeGroups(text, 6, base64UrlValue, "");
}

std::string percentEncode(std::string_view text)
{
    std::string out;
    // Unsigned, because a negative char would give a negative index after the shift below.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // A byte outside the unreserved set becomes two upper-case digits, so the UTF-8 bytes
            // of "é" come out as "%C3%A9".
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 rejects it, while
        // "%41" passes and gives 4 * 16 + 1 = 65, 'A'.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment passes the '%'.
        i += 2;
    }
    return out;
}

std::string hexEncode(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

} // namespace devserver
