/*
 * Normalises and checks text that users type. emailKey and isValidEmail both go through trimmed,
 * so blanks around an address affect neither its validity nor its uniqueness.
 */
#include "validation.h"

#include <regex>

namespace devserver {

std::string trimmed(std::string_view text)
{
    // An explicit list keeps the result independent of the locale, and std::isspace must not be
    // given negative char values.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string emailKey(std::string_view email)
{
    std::string key = trimmed(email);
    for (char &c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

bool isValidEmail(std::string_view email)
{
    static const std::regex pattern(R"(^[\w.\-+]+@([\w\-]+\.)+[\w\-]{2,}$)");
    // std::regex's \w is locale-free ASCII here; bytes above 0x7F never match it.
    const std::string text = trimmed(email);
    // The length test comes first, so the regex never runs on overlong text.
    return text.size() <= 254 && std::regex_match(text, pattern);
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t width = 1;
        if (lead >= 0xC2 && lead <= 0xDF)
            width = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            width = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            width = 4;
        // A sequence cut off by the end of the text is counted byte by byte, which keeps i within
        // bounds.
        if (i + width > utf8.size())
            width = 1;
        // Four-byte characters need a surrogate pair in UTF-16, so they count as two units.
        units += width == 4 ? 2 : 1;
        i += width;
    }
    return units;
}

} // namespace devserver
