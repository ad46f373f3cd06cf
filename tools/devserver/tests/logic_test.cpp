// The development server's own logic without a socket: one-time codes,
// encodings, tokens, password hashes, input checks, options and the stores.

#include "check.h"

#include "account_store.h"
#include "clock.h"
#include "crypto.h"
#include "encoding.h"
#include "http_helpers.h"
#include "options.h"
#include "recovery_codes.h"
#include "session_store.h"
#include "token_signer.h"
#include "totp.h"
#include "validation.h"

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <vector>

using namespace devserver;
using nlohmann::json;

namespace {

// The 20 ASCII bytes used as the secret by the published HOTP and SHA-1 TOTP examples. They go in
// as raw bytes, not Base32, and the expected codes below hold for this key only.
const std::string kRfcKey = "12345678901234567890";

void testHotpAndTotp()
{
    check::section("HOTP (RFC 4226 appendix D)");
    const std::vector<std::string> hotpValues = {"755224", "287082", "359152", "969429", "338314",
                                                 "254676", "287922", "162583", "399871", "520489"};
    // The index doubles as the moving counter, so the order of the list matters: counter 0 must
    // give 755224.
    for (std::size_t counter = 0; counter < hotpValues.size(); ++counter)
        CHECK_EQ(hotp(kRfcKey, counter), hotpValues[counter]);

    check::section("TOTP SHA-1 (RFC 6238 appendix B)");
    struct Vector {
        std::int64_t time;
        std::string eightDigits;
    };
    // Time 59 lies in 30-second step 1 (59 / 30 = 1), so its last six digits, 287082, equal the
    // HOTP value for counter 1 above. The codes are strings because a leading zero counts, as in
    // 07081804, and the last time does not fit in 32 bits.
    const std::vector<Vector> vectors = {
        {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
        {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
    };
    for (const auto &v : vectors) {
        CHECK_EQ(totp(kRfcKey, v.time, 8), v.eightDigits);
        // Six digits are the same value modulo 10^6: the last six of the eight.
        CHECK_EQ(totp(kRfcKey, v.time), v.eightDigits.substr(2));
    }

    check::section("TOTP verification window");
    // This instant is 5 seconds into its step (1'700'000'010 is a multiple of 30). Shifting by 30
    // therefore lands in the neighbouring step, which is accepted on either side, and shifting by
    // 60 lands two steps away, which is refused.
    const std::int64_t now = 1'700'000'015;
    CHECK(verifyTotp(kRfcKey, totp(kRfcKey, now), now));
    CHECK(verifyTotp(kRfcKey, totp(kRfcKey, now - 30), now));
    CHECK(verifyTotp(kRfcKey, totp(kRfcKey, now + 30), now));
    CHECK(!verifyTotp(kRfcKey, totp(kRfcKey, now - 60), now));
    CHECK(!verifyTotp(kRfcKey, totp(kRfcKey, now + 60), now));
    const std::string code = totp(kRfcKey, now);
    // A space typed between the two groups of three digits is ignored, but the digit count must
    // still be exactly six.
    CHECK(verifyTotp(kRfcKey, code.substr(0, 3) + " " + code.substr(3), now));
    CHECK(!verifyTotp(kRfcKey, code.substr(0, 5), now));
    CHECK(!verifyTotp(kRfcKey, code + "0", now));
    CHECK(!verifyTotp(kRfcKey, "12345a", now));
    // An empty key must be refused outright and not treated as a valid HMAC key. The next check
    // uses a different key of the same 20-byte length, so only the key's content can cause the
    // refusal.
    CHECK(!verifyTotp("", code, now));
    CHECK(!verifyTotp("another key of 20 by", code, now));
}

void testBase32()
{
    check::section("Base32 (RFC 4648 vectors, no padding)");
    // Five bytes fill eight characters exactly; shorter tails give 2, 4, 5 or 7 characters, and
    // the usual '=' padding is left off.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},           {"f", "MY"},           {"fo", "MZXQ"},          {"foo", "MZXW6"},
        {"foob", "MZXW6YQ"}, {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"},
    };
    for (const auto &[plain, encoded] : vectors) {
        CHECK_EQ(base32Encode(plain), encoded);
        // The "<fail>" fallback keeps a refused input apart from a successful decode to the empty
        // string, which the first pair expects.
        CHECK_EQ(base32Decode(encoded).value_or("<fail>"), plain);
    }
    CHECK_EQ(base32Decode("mzxw6ytboi").value_or("<fail>"), "foobar");
    // Keys may be typed by hand: lower case, spaces, hyphens and trailing '=' are accepted. The
    // digit 1 is outside the alphabet, and '=' followed by more letters is not padding, so both of
    // those are refused.
    CHECK_EQ(base32Decode("MZXW 6YTB-OI======").value_or("<fail>"), "foobar");
    CHECK(!base32Decode("MZXW1").has_value());
    CHECK(!base32Decode("MZ=XW").has_value());

    const std::string key = randomBytes(20);
    // 20 bytes are 160 bits, and at 5 bits a character that makes 32 characters.
    CHECK_EQ(base32Encode(key).size(), 32u);
    // Lengths 0 to 41 go through every remainder modulo 5 several times, so each kind of partial
    // group is covered, including the empty input.
    for (std::size_t length = 0; length <= 41; ++length) {
        const std::string bytes = randomBytes(length);
        CHECK(base32Decode(base32Encode(bytes)) == bytes);
    }
}

void testBase64UrlAndPercent()
{
    check::section("base64url");
    CHECK_EQ(base64UrlEncode(""), "");
    CHECK_EQ(base64UrlEncode("f"), "Zg");
    CHECK_EQ(base64UrlEncode("fo"), "Zm8");
    CHECK_EQ(base64UrlEncode("foo"), "Zm9v");
    // The bits 11111011 11111111 split into 62, 63 and 60 (the last one filled up with two zero
    // bits), which gives '-', '_' and '8'. This input reaches both characters in which base64url
    // differs from plain Base64.
    CHECK_EQ(base64UrlEncode(std::string("\xfb\xff", 2)), "-_8");
    CHECK(base64UrlDecode("-_8") == std::string("\xfb\xff", 2));
    // Padding is never written but is accepted when read. The '+' and '/' of plain Base64 are
    // refused.
    CHECK_EQ(base64UrlDecode("Zg==").value_or("<fail>"), "f");
    CHECK(!base64UrlDecode("+/8").has_value());
    // Four characters make three bytes; a fifth alone carries only 6 bits, too few for another
    // byte, so the length itself is invalid.
    CHECK(!base64UrlDecode("Zm9vY").has_value());
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string bytes = randomBytes(length);
        const std::string text = base64UrlEncode(bytes);
        CHECK(text.find('=') == std::string::npos);
        CHECK(base64UrlDecode(text) == bytes);
    }

    check::section("percent encoding");
    CHECK_EQ(percentEncode("demo@merovane.test"), "demo%40merovane.test");
    // A space becomes %20 and not '+', while '~', '_', '.' and '-' pass through unchanged.
    CHECK_EQ(percentEncode("a b/c~_.-"), "a%20b%2Fc~_.-");
    CHECK_EQ(percentEncode("é"), "%C3%A9");
    // Hex digits are read in either case, and '+' stays a plus sign, so this is not form decoding.
    CHECK_EQ(percentDecode("a%2Fb%2fc+d").value_or("<fail>"), "a/b/c+d");
    CHECK_EQ(percentDecode("%C3%A9").value_or("<fail>"), "é");
    CHECK(!percentDecode("%zz").has_value());
    // Each '%' needs two hex digits after it; a string that ends too early is refused instead of
    // being kept as text.
    CHECK(!percentDecode("abc%4").has_value());
    CHECK(!percentDecode("%").has_value());
}

// Cuts out the part between the first and the last dot and decodes it without looking at the
// signature. It expects a token with two dots; if decoding fails, the result is empty.
std::string payloadOf(const std::string &token)
{
    const auto first = token.find('.');
    const auto last = token.rfind('.');
    return base64UrlDecode(token.substr(first + 1, last - first - 1)).value_or("");
}

void testTokens()
{
    check::section("tokens: issue and verify");
    const TokenSigner signer("secret one", 3600);
    const std::int64_t now = 1'700'000'000;
    const std::string token = signer.issue("7", "session-a", now);
    // Two dots mean three parts, which payloadOf() and the tampering cases below rely on when they
    // cut the token up.
    CHECK_EQ(std::count(token.begin(), token.end(), '.'), 2);
    CHECK(token.find('=') == std::string::npos);

    const json payload = json::parse(payloadOf(token));
    CHECK(payload["exp"].is_number_integer());
    CHECK_EQ(payload["exp"].get<std::int64_t>(), now + 3600);
    CHECK_EQ(payload["iat"].get<std::int64_t>(), now);
    CHECK_EQ(payload["sub"].get<std::string>(), "7");
    CHECK_EQ(payload["sid"].get<std::string>(), "session-a");

    const auto verified = signer.verify(token, now + 10);
    CHECK(std::holds_alternative<TokenClaims>(verified));
    // A failed CHECK does not stop the test, so get_if guards the field checks: std::get would
    // throw if verify() had returned an error.
    if (const auto *claims = std::get_if<TokenClaims>(&verified)) {
        CHECK_EQ(claims->subject, "7");
        CHECK_EQ(claims->sessionId, "session-a");
        CHECK_EQ(claims->expiresAt, now + 3600);
    }

    check::section("tokens: expiry");
    // The lifetime includes its last second: at now + 3600, equal to `exp`, the token still
    // passes, and one second later it is expired.
    CHECK(std::holds_alternative<TokenClaims>(signer.verify(token, now + 3600)));
    const auto late = signer.verify(token, now + 3601);
    CHECK(std::holds_alternative<TokenError>(late) && std::get<TokenError>(late) == TokenError::Expired);

    check::section("tokens: tampering and malformed input");
    // An accepted token gives an empty optional, which equals none of the expected errors. A
    // wrongly accepted token therefore shows up as a failed check and not as an exception.
    const auto errorOf = [&](const std::string &candidate) {
        const auto result = signer.verify(candidate, now);
        return std::holds_alternative<TokenError>(result) ? std::optional(std::get<TokenError>(result)) : std::nullopt;
    };
    const auto first = token.find('.');
    const auto last = token.rfind('.');
    // Only the subject changes, from 7 to 1; the header and the old signature are kept. Because
    // `last` points at the dot, substr(last) brings the separator along.
    json forged = payload;
    forged["sub"] = "1";
    const std::string tampered =
        token.substr(0, first + 1) + base64UrlEncode(forged.dump()) + token.substr(last);
    CHECK(errorOf(tampered) == TokenError::BadSignature);
    // index() goes by position, so this check depends on the order of the alternatives in the
    // variant that verify() returns.
    CHECK(TokenSigner("secret two", 3600).verify(token, now).index() == 1);
    std::string flipped = token;
    // The first signature character is altered because all six of its bits count. In the last
    // character of an encoded 32-byte hash only four do, so a change there might decode to the
    // same bytes. Choosing between 'A' and 'B' makes sure the character really differs.
    flipped[last + 1] = flipped[last + 1] == 'A' ? 'B' : 'A';
    CHECK(errorOf(flipped) == TokenError::BadSignature);
    // The malformed cases are two parts, four parts, no parts, and three parts with characters
    // outside the base64url alphabet.
    CHECK(errorOf(token.substr(0, last)) == TokenError::Malformed);
    CHECK(errorOf(token + ".x") == TokenError::Malformed);
    CHECK(errorOf("") == TokenError::Malformed);
    CHECK(errorOf("a.b.c+/") == TokenError::Malformed);

    // Correctly signed but with a text `exp`: refused rather than trusted.
    const std::string input = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "."
        + base64UrlEncode(R"({"sub":"7","sid":"s","exp":"9999999999"})");
    // This must use the same secret as `signer`; with another one the case would test the
    // signature and not the type of `exp`.
    const std::string oddToken = input + "." + base64UrlEncode(hmacSha256("secret one", input));
    CHECK(errorOf(oddToken) == TokenError::Malformed);
}

void testPasswords()
{
    check::section("password hashes");
    const PasswordHash hash = hashPassword("Demo1234!");
    CHECK_EQ(hash.salt.size(), 16u);
    CHECK_EQ(hash.hash.size(), 32u);
    CHECK(hash.hash.find("Demo1234!") == std::string::npos);
    CHECK(verifyPassword("Demo1234!", hash));
    CHECK(!verifyPassword("demo1234!", hash));
    CHECK(!verifyPassword("", hash));
    // Each call draws a new salt, so equal passwords give different hashes and stored hashes do
    // not reveal who shares a password.
    const PasswordHash again = hashPassword("Demo1234!");
    CHECK(again.salt != hash.salt && again.hash != hash.hash);
    // A default-constructed record must match no password, not even the empty one.
    CHECK(!verifyPassword("", PasswordHash{}));
}

void testValidation()
{
    check::section("e-mail addresses");
    // Surrounding white space, a final newline included, does not make an address invalid. A host
    // without a dot, a one-letter last label, non-ASCII letters, an inner space, and a missing or
    // doubled '@' side do.
    const std::vector<std::pair<std::string, bool>> emails = {
        {"demo@merovane.test", true},     {"  demo@merovane.test ", true}, {"first.last-x+tag@a.b.example", true},
        {"a@b.c", false},                 {"a@localhost", false},          {"árvíz@example.com", false},
        {"a b@example.com", false},       {"@example.com", false},         {"a@@example.com", false},
        {"", false},                      {"a@example.com\n", true},       {"a@-.co", true},
    };
    for (const auto &[email, valid] : emails)
        CHECK_EQ(isValidEmail(email), valid);
    // The form is fine here; the total of 312 characters is what gets it refused.
    CHECK(!isValidEmail(std::string(300, 'a') + "@example.com"));
    // Trimming and lower-casing give one key per address. The account store checks below expect
    // the same tolerance in look-ups and duplicate detection.
    CHECK_EQ(emailKey(" Demo@Merovane.TEST "), "demo@merovane.test");

    check::section("password length in UTF-16 units");
    CHECK_EQ(utf16Length(""), 0u);
    CHECK_EQ(utf16Length("abcdefgh"), 8u);
    // Nine letters, although the four accented ones take two bytes each and the string is 13 bytes
    // long. Counting bytes would overstate the length.
    CHECK_EQ(utf16Length("árvíztűrő"), 9u);
    CHECK_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u); // one emoji, a surrogate pair
    // Neither byte can occur in UTF-8, so each counts as one unit and the function still returns a
    // length for broken input.
    CHECK_EQ(utf16Length("\xFF\xFE"), 2u);
    CHECK_EQ(utf16Length("a\xE2\x82"), 3u); // a cut-off sequence counts byte by byte
}

void testRecoveryCodes()
{
    check::section("recovery codes");
    const auto codes = generateRecoveryCodes();
    CHECK_EQ(codes.size(), 10u);
    // The alphabet leaves out l, o, 0 and 1, which are easily confused when copied by hand. That
    // leaves 24 letters and 8 digits, 32 symbols.
    const std::regex shape("^[a-km-np-z2-9]{4}-[a-km-np-z2-9]{4}$");
    for (const auto &code : codes)
        CHECK(std::regex_match(code, shape));
    // A set drops duplicates, so equal sizes prove that the codes of one batch are all different.
    CHECK_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
    // Typed codes are trimmed and lower-cased, but the hyphen stays part of the code.
    CHECK_EQ(normaliseRecoveryCode("  ABCD-EF23 "), "abcd-ef23");
}

void testOptions()
{
    check::section("options");
    // Puts a program name in front, as argv[0] would be. The list is taken by value, so the
    // insertion never touches the caller's copy.
    const auto parse = [](std::vector<const char *> args) {
        args.insert(args.begin(), "merovane-devserver");
        return parseOptions(static_cast<int>(args.size()), args.data());
    };
    const auto defaults = parse({});
    CHECK(defaults.error.empty());
    CHECK_EQ(defaults.options.port, kDefaultPort);
    CHECK_EQ(defaults.options.tokenLifetimeSeconds, 86400);
    CHECK(defaults.options.fault == FaultMode::None);
    CHECK(!defaults.options.usesTls());

    // Mixes the "--name value" and "--name=value" forms. Port 0 is a valid choice, and -3600 must
    // be read as the value of --clock-offset although it starts with a hyphen.
    const auto full = parse({"--port", "0", "--token-ttl=60", "--token-secret", "k", "--delay-ms", "250", "--fault",
                             "malformed-json", "--record", "/tmp/r.jsonl", "--tls-cert", "c.pem", "--tls-key", "k.pem",
                             "--clock-offset", "-3600"});
    CHECK(full.error.empty());
    CHECK_EQ(full.options.port, 0);
    CHECK_EQ(full.options.tokenLifetimeSeconds, 60);
    CHECK_EQ(full.options.tokenSecret, "k");
    CHECK_EQ(full.options.delayMs, 250);
    CHECK(full.options.fault == FaultMode::MalformedJson);
    CHECK_EQ(full.options.recordFile, "/tmp/r.jsonl");
    CHECK_EQ(full.options.clockOffsetSeconds, -3600);
    CHECK(full.options.usesTls());
    CHECK(parse({"--fault", "hang"}).options.fault == FaultMode::Hang);
    CHECK(parse({"--fault=html500"}).options.fault == FaultMode::Html500);
    CHECK(parse({"--help"}).options.showHelp);

    // Each list breaks one rule, among them a port out of range, trailing letters after a number,
    // a missing value, an empty secret, and a certificate without its key or the reverse. The
    // offset 315360001 is one second more than 3650 days (3650 x 86400 = 315360000).
    for (const auto &bad : std::vector<std::vector<const char *>>{
             {"--port", "65536"}, {"--port", "-1"}, {"--port", "80x"}, {"--port"}, {"--fault", "crash"},
             {"--tls-cert", "c.pem"}, {"--tls-key", "k.pem"}, {"--token-ttl", "-5"}, {"--token-secret", ""},
             {"--delay-ms", "soon"}, {"--clock-offset", "315360001"}, {"--clock-offset", "1h"}, {"--verbose"},
             {"stray"}}) {
        CHECK(!parse(bad).error.empty());
    }
}

void testStores()
{
    check::section("account store");
    AccountStore accounts;
    const auto anna = accounts.create("Anna@Example.com", "Anna", hashPassword("password1"), 100);
    CHECK(anna.has_value());
    CHECK(!accounts.create("anna@example.COM", "Other", hashPassword("password2"), 101).has_value());
    CHECK(accounts.findByEmail(" ANNA@example.com").has_value());
    const auto bela = accounts.create("bela@example.com", "Béla", hashPassword("password3"), 102);
    // The address belongs to the other account and differs only in case, so the change is refused.
    CHECK(accounts.changeEmail(anna->id, "BELA@example.com") == AccountStore::EmailChange::Taken);
    CHECK(accounts.changeEmail(anna->id, "anna.new@example.com") == AccountStore::EmailChange::Changed);
    // A change of address must move the look-up entry: the old address finds nothing and the new
    // one leads to the same id.
    CHECK(!accounts.findByEmail("anna@example.com").has_value());
    CHECK_EQ(accounts.findByEmail("anna.new@example.com")->id, anna->id);
    CHECK(accounts.changeEmail(999, "x@example.com") == AccountStore::EmailChange::NoAccount);

    accounts.setPendingTotpKey(anna->id, "key-one");
    // The second key replaces the first. Enabling with key-one must then fail, or two-factor could
    // be switched on with a key that a newer setup has superseded.
    accounts.setPendingTotpKey(anna->id, "key-two");
    CHECK(!accounts.enableTwoFactor(anna->id, "key-one", {"aaaa-bbbb"}));
    CHECK(accounts.enableTwoFactor(anna->id, "key-two", {"aaaa-bbbb", "cccc-dddd"}));
    CHECK(accounts.findById(anna->id)->twoFactorEnabled);
    CHECK(accounts.findById(anna->id)->pendingTotpKey.empty());
    // Recovery codes belong to one account and work once: another account cannot spend this one,
    // and the second attempt by its owner fails. One of the two codes is left.
    CHECK(!accounts.consumeRecoveryCode(bela->id, "aaaa-bbbb"));
    CHECK(accounts.consumeRecoveryCode(anna->id, "aaaa-bbbb"));
    CHECK(!accounts.consumeRecoveryCode(anna->id, "aaaa-bbbb"));
    CHECK_EQ(accounts.findById(anna->id)->recoveryCodes.size(), 1u);

    check::section("session store");
    SessionStore sessions;
    Session base;
    base.accountId = anna->id;
    base.createdAt = base.lastSeen = 10;
    // create() returns a session carrying its own id, so `base` can serve as a template for
    // several sessions.
    const Session first = sessions.create(base);
    base.createdAt = base.lastSeen = 20;
    const Session second = sessions.create(base);
    base.accountId = bela->id;
    const Session foreign = sessions.create(base);
    CHECK(first.id != second.id && !first.id.empty());

    // touch() needs both the session id and its owner. It moves the first session from 10 to 30,
    // past the second one's 20, which is why the list below starts with it.
    CHECK(sessions.touch(first.id, anna->id, 30));
    CHECK(!sessions.touch(foreign.id, anna->id, 30));
    const auto listed = sessions.listFor(anna->id);
    CHECK_EQ(listed.size(), 2u);
    CHECK_EQ(listed.front().id, first.id); // most recently seen first
    CHECK_EQ(listed.front().lastSeen, 30);

    CHECK(!sessions.revoke(anna->id, foreign.id));
    CHECK(sessions.revoke(anna->id, second.id));
    CHECK(!sessions.revoke(anna->id, second.id));
    CHECK(!sessions.touch(second.id, anna->id, 40));
    // `base` belongs to the other account by now, so a copy is given back to the first one. That
    // account then has two live sessions, and revoking all but one must report exactly 1.
    sessions.create([&] { Session s = base; s.accountId = anna->id; return s; }());
    CHECK_EQ(sessions.revokeAllBut(anna->id, first.id), 1);
    CHECK_EQ(sessions.listFor(anna->id).size(), 1u);
    CHECK_EQ(sessions.listFor(bela->id).size(), 1u);
}

void testJsonParsing()
{
    check::section("JSON parsing limits");
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    CHECK(parseJson(nested(64)).is_array());
    CHECK(parseJson(nested(65)).is_discarded());
    // Brackets inside a string do not count as nesting, and the escaped quote must not be taken
    // for the end of the string.
    CHECK(parseJson(R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"]"})").is_object());
    CHECK(parseJson("{\"a\": 1").is_discarded());
    CHECK(parseJson("\xff").is_discarded());
    // The invalid byte is replaced by U+FFFD, three bytes in UTF-8. The JSON library's plain
    // dump() would throw on it.
    CHECK_EQ(jsonText(json("bad \xff byte")), "\"bad \xEF\xBF\xBD byte\"");
}

void testClock()
{
    check::section("ISO 8601 time stamps");
    CHECK_EQ(isoUtc(0), "1970-01-01T00:00:00Z");
    CHECK_EQ(isoUtc(1111111109), "2005-03-18T01:58:29Z");

    check::section("clocks");
    // An hour behind the machine's clock, give or take the second that may turn between readings.
    const std::int64_t behind = SystemClock(-3600).nowSeconds() - SystemClock().nowSeconds();
    CHECK(behind == -3600 || behind == -3601);
    SettableClock clock(1000);
    CHECK_EQ(clock.nowSeconds(), 1000);
    clock.advance(5);
    CHECK_EQ(clock.nowSeconds(), 1005);
    // set() may also move the clock backwards, here from 1005 to 7.
    clock.set(7);
    CHECK_EQ(clock.nowSeconds(), 7);
}

} // namespace

// The groups share nothing but the totals, so a failure in one does not disturb the next. The exit
// code is 1 as soon as a single check has failed.
int main()
{
    testHotpAndTotp();
    testBase32();
    testBase64UrlAndPercent();
    testTokens();
    testPasswords();
    testValidation();
    testRecoveryCodes();
    testOptions();
    testStores();
    testJsonParsing();
    testClock();
    return check::summary();
}
