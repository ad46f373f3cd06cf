/*
 * Wraps OpenSSL's HMAC, PBKDF2 and random generator in functions over byte strings. A password is
 * kept as a random salt, an iteration count and the derived hash; a check derives again from the
 * stored salt and count and compares the two hashes. A failure inside OpenSSL ends the program, so
 * no caller can take an empty or half-filled result for a real digest or key.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace devserver {

namespace {

constexpr int kPbkdf2Iterations = 100'000;
constexpr std::size_t kSaltLength = 16;
constexpr std::size_t kHashLength = 32;

std::string hmac(const EVP_MD *digest, std::string_view key, std::string_view message)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(digest, key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(message.data()), message.size(), out, &length)) {
        std::fputs("fatal: HMAC failed\n", stderr);
        std::abort();
    }
    return std::string(reinterpret_cast<const char *>(out), length);
}

std::string pbkdf2(std::string_view password, std::string_view salt, int iterations)
{
    std::string out(kHashLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), reinterpret_cast<unsigned char *>(out.data()))
        != 1) {
        std::fputs("fatal: PBKDF2 failed\n", stderr);
        std::abort();
    }
    return out;
}

} // namespace

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // RAND_bytes reports success only as 1, so both 0 and negative results abort; a count of zero
    // skips the call and yields an empty string.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(count)) != 1) {
        std::fputs("fatal: the random generator failed\n", stderr);
        std::abort();
    }
    return out;
}

std::string hmacSha1(std::string_view key, std::string_view message)
{
    return hmac(EVP_sha1(), key, message);
}

std::string hmacSha256(std::string_view key, std::string_view message)
{
    return hmac(EVP_sha256(), key, message);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // CRYPTO_memcmp reads a.size() bytes from both sides, so the lengths have to match first.
    if (a.size() != b.size())
        return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

PasswordHash hashPassword(std::string_view password)
{
    PasswordHash result;
    result.salt = randomBytes(kSaltLength);
    // Stored beside the hash, so existing hashes still verify after the constant changes.
    result.iterations = kPbkdf2Iterations;
    result.hash = pbkdf2(password, result.salt, result.iterations);
    return result;
}

bool verifyPassword(std::string_view password, const PasswordHash &stored)
{
    // A default-constructed PasswordHash has zero iterations and an empty hash, and so matches no
    // password.
    if (stored.iterations <= 0 || stored.hash.empty())
        return false;
    return constantTimeEquals(pbkdf2(password, stored.salt, stored.iterations), stored.hash);
}

void simulatePasswordCheck(std::string_view password)
{
    // Made on the first call and reused; its length and the iteration count equal those of
    // hashPassword(), which keeps the work the same.
    static const std::string salt = randomBytes(kSaltLength);
    (void)pbkdf2(password, salt, kPbkdf2Iterations);
}

} // namespace devserver
