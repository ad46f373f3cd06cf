#pragma once

// Three-part signed access tokens: base64url(header).base64url(payload).base64url(HMAC-SHA256).
// The payload carries `sub` (account id), `sid` (session id), `iat` and `exp` in Unix seconds.

#include <cstdint>
#include <string>
#include <variant>

namespace devserver {

struct TokenClaims {
    std::string subject;
    std::string sessionId;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
};

enum class TokenError {
    Malformed,
    BadSignature,
    Expired,
};

class TokenSigner
{
public:
    TokenSigner(std::string secret, std::int64_t lifetimeSeconds);

    std::string issue(const std::string &subject, const std::string &sessionId, std::int64_t now) const;

    // Valid up to and including the `exp` second; expired from the next one on.
    std::variant<TokenClaims, TokenError> verify(const std::string &token, std::int64_t now) const;

    std::int64_t lifetimeSeconds() const { return m_lifetime; }

private:
    std::string m_secret;
    std::int64_t m_lifetime;
};

} // namespace devserver
