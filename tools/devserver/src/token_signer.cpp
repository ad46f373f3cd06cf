/*
 * Issues and checks HS256 access tokens. issue signs the encoded header and payload with the
 * secret, and verify recomputes that signature over the text it received, never over re-serialised
 * JSON. verify goes from shape to signature to content to expiry, so no JSON is parsed before the
 * signature matches. Neither method looks at the session store: a valid token still has to have
 * its sessionId checked against live sessions by the caller.
 */
#include "token_signer.h"

#include "crypto.h"
#include "encoding.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace devserver {

namespace {

using nlohmann::json;

std::optional<json> decodeJsonPart(const std::string &part)
{
    const auto bytes = base64UrlDecode(part);
    if (!bytes)
        return std::nullopt;
    // With exceptions off, bad JSON yields a discarded value, which is not an object either, so
    // one check covers both cases.
    json value = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

} // namespace

TokenSigner::TokenSigner(std::string secret, std::int64_t lifetimeSeconds)
    : m_secret(std::move(secret))
    , m_lifetime(lifetimeSeconds)
{
}

std::string TokenSigner::issue(const std::string &subject, const std::string &sessionId, std::int64_t now) const
{
    const json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const json payload = {{"sub", subject}, {"sid", sessionId}, {"iat", now}, {"exp", now + m_lifetime}};
    const std::string signingInput = base64UrlEncode(header.dump()) + "." + base64UrlEncode(payload.dump());
    return signingInput + "." + base64UrlEncode(hmacSha256(m_secret, signingInput));
}

std::variant<TokenClaims, TokenError> TokenSigner::verify(const std::string &token, std::int64_t now) const
{
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Exactly two dots are required. In "a.b.c.d" the dots sit at 1, 3 and 5, and the second one
    // found (3) is not the last (5), so it is refused.
    if (firstDot == std::string::npos || firstDot == lastDot || token.find('.', firstDot + 1) != lastDot)
        return TokenError::Malformed;

    const std::string signingInput = token.substr(0, lastDot);
    const auto signature = base64UrlDecode(token.substr(lastDot + 1));
    if (!signature)
        return TokenError::Malformed;
    if (!constantTimeEquals(*signature, hmacSha256(m_secret, signingInput)))
        return TokenError::BadSignature;

    // The signature is ours, so a bad shape from here on is our own bug, still no crash.
    const auto header = decodeJsonPart(token.substr(0, firstDot));
    const auto payload = decodeJsonPart(token.substr(firstDot + 1, lastDot - firstDot - 1));
    if (!header || !payload || header->value("alg", json()) != "HS256")
        return TokenError::Malformed;

    // A json default lets a claim of any type through without throwing. A missing claim becomes
    // null and fails the type checks below, except iat, which falls back to 0.
    const json sub = payload->value("sub", json());
    const json sid = payload->value("sid", json());
    const json iat = payload->value("iat", json());
    const json exp = payload->value("exp", json());
    if (!sub.is_string() || !sid.is_string() || !exp.is_number_integer())
        return TokenError::Malformed;

    TokenClaims claims;
    claims.subject = sub.get<std::string>();
    claims.sessionId = sid.get<std::string>();
    claims.issuedAt = iat.is_number_integer() ? iat.get<std::int64_t>() : 0;
    claims.expiresAt = exp.get<std::int64_t>();
    // Issued at 1000 with a lifetime of 60, a token passes at 1060 and is expired at 1061.
    if (now > claims.expiresAt)
        return TokenError::Expired;
    return claims;
}

} // namespace devserver
