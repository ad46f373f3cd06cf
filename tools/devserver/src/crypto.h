#pragma once

// Thin wrappers over OpenSSL. Byte strings in, byte strings out.

#include <string>
#include <string_view>

namespace devserver {

// Bytes from OpenSSL's CSPRNG; aborts the program if the generator fails,
// because every secret of the server depends on it.
std::string randomBytes(std::size_t count);

std::string hmacSha1(std::string_view key, std::string_view message);
std::string hmacSha256(std::string_view key, std::string_view message);

// Comparison whose duration does not depend on where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// A salted PBKDF2-HMAC-SHA256 password hash.
struct PasswordHash {
    std::string salt;
    std::string hash;
    int iterations = 0;
};

PasswordHash hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, const PasswordHash &stored);

// Burns the same time as a real check, so an unknown e-mail address at sign-in
// is not told apart from a wrong password by the answer's delay.
void simulatePasswordCheck(std::string_view password);

} // namespace devserver
