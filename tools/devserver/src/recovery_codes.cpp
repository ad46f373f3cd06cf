#include "recovery_codes.h"

#include "crypto.h"
#include "validation.h"

namespace devserver {

namespace {

// 32 symbols without the look-alikes l, o, 0 and 1, so one random byte masked
// to five bits picks a symbol without bias.
constexpr std::string_view kAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
static_assert(kAlphabet.size() == 32);

} // namespace

std::vector<std::string> generateRecoveryCodes(int count)
{
    std::vector<std::string> codes;
    while (static_cast<int>(codes.size()) < count) {
        const std::string bytes = randomBytes(8);
        std::string code;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i == 4)
                code += '-';
            code += kAlphabet[static_cast<unsigned char>(bytes[i]) & 0x1F];
        }
        bool duplicate = false;
        for (const auto &existing : codes)
            duplicate = duplicate || existing == code;
        if (!duplicate)
            codes.push_back(code);
    }
    return codes;
}

std::string normaliseRecoveryCode(std::string_view code)
{
    std::string text = trimmed(code);
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace devserver
