// The development server's API end to end over loopback HTTP: every endpoint's
// answers and error shapes, sessions, two-factor and request recording.

#include "check.h"
#include "test_server.h"

#include "clock.h"
#include "demo_account.h"
#include "encoding.h"
#include "totp.h"

#include <filesystem>
#include <fstream>
#include <regex>

using namespace devserver;
using testing::json;
using testing::loginBody;
using testing::Reply;
using testing::scratchDir;
using testing::signIn;
using testing::TestServer;

namespace {

namespace fs = std::filesystem;

// The json default makes a missing detail, or one that holds a list of issues, compare unequal
// instead of throwing.
bool isDetailText(const Reply &reply, const std::string &text)
{
    return reply.data.is_object() && reply.data.value("detail", json()) == text;
}

// The messages of a {"detail": [{"msg": ...}, ...]} body, in order.
std::vector<std::string> detailMessages(const Reply &reply)
{
    std::vector<std::string> messages;
    // The contains check has to come before the index: on a const json, operator[] must not be
    // asked for a missing key.
    if (reply.data.is_object() && reply.data.contains("detail") && reply.data["detail"].is_array()) {
        // An item without msg is added as an empty string, so the size of the result is still the
        // number of reported issues.
        for (const json &item : reply.data["detail"])
            messages.push_back(item.value("msg", ""));
    }
    return messages;
}

// Works from the system clock. verifyTotp accepts one step either side by default, so the code
// still passes if a 30-second boundary falls between computing it and the server checking it.
std::string currentCode(const std::string &base32Secret)
{
    return totp(base32Decode(base32Secret).value_or(""), SystemClock().nowSeconds());
}

void testIpEcho(const TestServer &server)
{
    check::section("IP echo services");
    // This local hides the json alias for the rest of the function, which is why the type is
    // spelled testing::json below.
    const Reply json = server.call("GET", "/ip/json?format=json");
    CHECK_EQ(json.status, 200);
    CHECK(json.contentType.starts_with("application/json"));
    // Comparing the whole object also fails on any extra field.
    CHECK(json.data == testing::json({{"ip", "127.0.0.1"}}));
    const Reply text = server.call("GET", "/ip/text");
    CHECK_EQ(text.status, 200);
    CHECK_EQ(text.body, "127.0.0.1\n");
    CHECK(text.contentType.starts_with("text/plain"));
}

void testSignIn(const TestServer &server)
{
    check::section("sign-in and the signed-in user");
    // One case has a known address with a wrong password, the other an unknown address with a real
    // password. Both must give the same empty 401, so the answer does not reveal which addresses
    // have an account.
    for (const auto &[email, password] : std::vector<std::pair<std::string, std::string>>{
             {kDemoEmail, "wrong password"}, {"nobody@merovane.test", kDemoPassword}}) {
        const Reply refused = server.call("POST", "/auth/login", loginBody(email, password));
        CHECK_EQ(refused.status, 401);
        CHECK_EQ(refused.body, ""); // the client shows its own text for an empty 401
    }
    const Reply missing = server.call("POST", "/auth/login", json{{"email", kDemoEmail}});
    CHECK_EQ(missing.status, 422);
    CHECK_EQ(detailMessages(missing).size(), 1u);
    // An array is valid JSON but not an object, and the next line sends text that is not JSON at
    // all. That one goes through send, which takes raw text, while call takes a json value.
    CHECK_EQ(server.call("POST", "/auth/login", json::array()).status, 422);
    CHECK_EQ(server.send("POST", "/auth/login", "{\"email\": ").status, 422);
    // Deep nesting is refused, not serialised into a stack overflow by the recorder.
    const Reply deep = server.send("POST", "/auth/login", std::string(100000, '[') + std::string(100000, ']'));
    CHECK_EQ(deep.status, 422);

    // Blanks and capitals in the typed address must not keep the account from being found. The
    // profile below still has to show the address as kDemoEmail.
    const std::string token = signIn(server, "  DEMO@merovane.test ", kDemoPassword);
    CHECK(std::regex_match(token, std::regex("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$")));

    const Reply me = server.call("GET", "/auth/autologin", std::nullopt, token);
    CHECK_EQ(me.status, 200);
    CHECK(me.data.is_object());
    CHECK(me.data["id"].is_number_integer());
    CHECK_EQ(me.data.value("full_name", ""), kDemoFullName);
    CHECK_EQ(me.data.value("email", ""), kDemoEmail);
    // The field must be present and null. Checking contains first tells that apart from a field
    // that was left out.
    CHECK(me.data.contains("avatar_url") && me.data["avatar_url"].is_null());
    CHECK(me.data["two_factor_enabled"] == false);
    CHECK(std::regex_match(me.data.value("created_at", ""), std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")));
    // The six fields are the ones checked above, so a field added to the answer fails here until
    // this test is updated.
    CHECK_EQ(me.data.size(), 6u);

    check::section("refused bearer tokens");
    std::string tampered = token;
    // The last character is left alone on purpose: a 32-byte signature takes 43 base64url
    // characters, and the 43rd carries only four real bits. The one before it is fully used, so
    // changing it always changes the decoded signature.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
    // "not-a-token" has no dots and fails verify's shape check, while the tampered token gets as
    // far as the signature comparison.
    for (const std::string &bad : {std::string(), std::string("not-a-token"), tampered}) {
        const Reply reply = server.call("GET", "/auth/autologin", std::nullopt, bad);
        CHECK_EQ(reply.status, 401);
        CHECK(reply.data.is_object() && reply.data["detail"].is_string());
    }
    check::section("the demo account's other devices");
    const Reply sessions = server.call("GET", "/auth/sessions", std::nullopt, token);
    CHECK_EQ(sessions.status, 200);
    std::vector<std::string> platforms;
    int current = 0;
    // A failed CHECK does not end the test, so an answer that is not a list is replaced by an
    // empty one. The count and the platform list below then fail without indexing into the wrong
    // type.
    for (const json &session : sessions.data.is_array() ? sessions.data : json::array()) {
        if (session.value("current", false))
            ++current;
        else
            platforms.push_back(session.value("platform", ""));
    }
    // Each sign-in adds a session, so this test may sign in to the demo account only once before
    // listing. A second sign-in would show up as a further entry that is not current.
    CHECK_EQ(current, 1);
    // Newest activity first, as the server lists every account's sessions.
    CHECK(platforms == std::vector<std::string>({"ios", "windows", "tizen", "web"}));

    // Its shape and expiry are in order, so verify gets as far as the signature and stops there,
    // because the secret differs.
    const Reply foreignKey = server.call(
        "GET", "/auth/autologin", std::nullopt, TokenSigner("some other key", 60).issue("1", "x", SystemClock().nowSeconds()));
    CHECK_EQ(foreignKey.status, 401);
}

void testRegistrationAndRecovery(const TestServer &server)
{
    check::section("registration");
    // A valid request that the cases below copy and then spoil in one or two fields, so that each
    // refusal has a known cause.
    const json body = {{"email", "new.user@merovane.test"}, {"full_name", "Új Felhasználó"},
                       {"password", "Secret123"}, {"device_data", json::object()}, {"ip_address", "0.0.0.0"}};
    const Reply created = server.call("POST", "/auth/register", body);
    CHECK_EQ(created.status, 201);
    // The whole body is compared, so nothing else, such as an id or the password, may come back.
    CHECK(created.data == json({{"full_name", "Új Felhasználó"}, {"email", "new.user@merovane.test"}}));
    signIn(server, "new.user@merovane.test", "Secret123");

    json duplicate = body;
    // Only the capitals differ from the registered address, so uniqueness has to be decided on the
    // lower-cased form.
    duplicate["email"] = "New.User@merovane.test";
    const Reply taken = server.call("POST", "/auth/register", duplicate);
    CHECK_EQ(taken.status, 409);
    CHECK(isDetailText(taken, "Ez az e-mail-cím már foglalt."));

    json weak = body;
    // A new address keeps the 409 for a taken one out of the way. "Short1!" has seven characters,
    // one fewer than kMinPasswordLength.
    weak["email"] = "weak@merovane.test";
    weak["password"] = "Short1!";
    const Reply shortPassword = server.call("POST", "/auth/register", weak);
    CHECK_EQ(shortPassword.status, 422);
    const auto messages = detailMessages(shortPassword);
    CHECK(messages.size() == 1 && !messages[0].empty());
    CHECK(shortPassword.data["detail"][0]["loc"] == json({"body", "password"}));

    json invalid = body;
    invalid["email"] = "not-an-address";
    // A name of blanks counts as empty. Both faults must be reported in one answer, so validation
    // may not stop at the first.
    invalid["full_name"] = "   ";
    CHECK_EQ(detailMessages(server.call("POST", "/auth/register", invalid)).size(), 2u);

    check::section("password-reset request");
    // A known and an unknown address must both get 202, for the same reason as at sign-in.
    for (const std::string email : {kDemoEmail, "nobody@merovane.test"}) {
        const Reply reply = server.call("POST", "/auth/forgot-password", json{{"email", email}});
        CHECK_EQ(reply.status, 202);
        CHECK(reply.data.is_object() && reply.data["detail"].is_string());
    }
    CHECK_EQ(server.call("POST", "/auth/forgot-password", json{{"email", "nope"}}).status, 422);
}

void testProfile(const TestServer &server)
{
    check::section("profile name");
    // This test changes the password, so it uses an account of its own and leaves those of the
    // other tests alone.
    server.call("POST", "/auth/register",
                json{{"email", "profile@merovane.test"}, {"full_name", "Kiss Anna"}, {"password", "Password1"}});
    const std::string token = signIn(server, "profile@merovane.test", "Password1");
    const Reply renamed = server.call("PATCH", "/users/me", json{{"full_name", "Kiss Anna Mária"}}, token);
    CHECK_EQ(renamed.status, 200);
    CHECK_EQ(renamed.data.value("full_name", ""), "Kiss Anna Mária");
    CHECK_EQ(renamed.data.value("email", ""), "profile@merovane.test");
    CHECK_EQ(server.call("PATCH", "/users/me", json{{"full_name", ""}}, token).status, 422);
    // The body is valid here; only the token is missing.
    CHECK_EQ(server.call("PATCH", "/users/me", json{{"full_name", "x"}}).status, 401);

    check::section("password change");
    const Reply wrongCurrent = server.call(
        "POST", "/auth/change-password", json{{"current_password", "nope-nope"}, {"new_password", "Password2"}}, token);
    CHECK_EQ(wrongCurrent.status, 400); // not 401: that would end the client's session
    CHECK(isDetailText(wrongCurrent, "A jelenlegi jelszó hibás."));

    // The current password is wrong here too, yet 422 is expected and not the 400 from above. The
    // rules for the new password are therefore checked before the current one is compared.
    const Reply rules = server.call(
        "POST", "/auth/change-password", json{{"current_password", "short"}, {"new_password", "short"}}, token);
    CHECK_EQ(rules.status, 422);
    CHECK(rules.data.value("message", json()).is_string());
    // This endpoint has its own error shape: a message plus lists keyed by field name, instead of
    // the detail list. "short" has to break two rules at once.
    CHECK(rules.data.contains("errors") && rules.data["errors"]["new_password"].size() == 2);

    const Reply changed = server.call(
        "POST", "/auth/change-password", json{{"current_password", "Password1"}, {"new_password", "Password2"}}, token);
    CHECK_EQ(changed.status, 200);
    // The old password must stop working for sign-in. The token from before the change is still
    // used below, so changing the password must not end the session.
    CHECK_EQ(server.call("POST", "/auth/login", loginBody("profile@merovane.test", "Password1")).status, 401);
    signIn(server, "profile@merovane.test", "Password2");

    check::section("e-mail change waits for confirmation");
    const Reply wrong = server.call(
        "POST", "/auth/change-email", json{{"new_email", "moved@merovane.test"}, {"current_password", "x"}}, token);
    CHECK_EQ(wrong.status, 400);
    // With the right current password, the refusal can only be about the address, which belongs to
    // the demo account.
    const Reply taken = server.call(
        "POST", "/auth/change-email", json{{"new_email", kDemoEmail}, {"current_password", "Password2"}}, token);
    CHECK_EQ(taken.status, 409);
    // "moved@x" has no dot after the @, and the address pattern needs at least two labels there.
    const Reply invalid = server.call(
        "POST", "/auth/change-email", json{{"new_email", "moved@x"}, {"current_password", "Password2"}}, token);
    CHECK_EQ(invalid.status, 422);
    const Reply accepted = server.call(
        "POST", "/auth/change-email", json{{"new_email", "moved@merovane.test"}, {"current_password", "Password2"}}, token);
    CHECK_EQ(accepted.status, 202);
    // 202 only means the request was taken: the profile keeps the old address until the change is
    // confirmed.
    CHECK_EQ(server.call("GET", "/auth/autologin", std::nullopt, token).data.value("email", ""), "profile@merovane.test");
    CHECK_EQ(server.call("GET", "/auth/confirm-email?token=made-up").status, 400);
}

// The steps build on each other: every request finds the account in the state that the previous
// ones left, so they cannot be reordered freely.
void testTwoFactor(const TestServer &server)
{
    check::section("two-factor setup and enable");
    server.call("POST", "/auth/register",
                json{{"email", "otp.user@merovane.test"}, {"full_name", "OTP"}, {"password", "Password1"}});
    const std::string token = signIn(server, "otp.user@merovane.test", "Password1");

    CHECK_EQ(server.call("POST", "/auth/2fa/enable", json{{"code", "123456"}}, token).status, 400); // no setup yet
    const Reply setup = server.call("POST", "/auth/2fa/setup", std::nullopt, token);
    CHECK_EQ(setup.status, 200);
    const std::string secret = setup.data.value("secret", "");
    CHECK(std::regex_match(secret, std::regex("^[A-Z2-7]{32}$")));
    CHECK_EQ(setup.data.value("otpauth_uri", ""),
             "otpauth://totp/MerovaneCRM:otp.user%40merovane.test?secret=" + secret + "&issuer=MerovaneCRM");

    const std::string code = currentCode(secret);
    // Picks a well-formed code that is sure to differ from the current one, even when that happens
    // to be "000000".
    const std::string wrongCode = code == "000000" ? "111111" : "000000";
    CHECK_EQ(server.call("POST", "/auth/2fa/enable", json{{"code", wrongCode}}, token).status, 400);
    CHECK_EQ(server.call("POST", "/auth/2fa/enable", json::object(), token).status, 422);
    // The two refused attempts above must leave the pending key in place, or this correct code
    // would fail as well.
    const Reply enabled = server.call("POST", "/auth/2fa/enable", json{{"code", code}}, token);
    CHECK_EQ(enabled.status, 200);
    const json codes = enabled.data.value("recovery_codes", json::array());
    CHECK_EQ(codes.size(), 10u);
    // The size is tested again because CHECK does not stop the test, and codes[0] must not be read
    // from an empty list.
    CHECK(codes.size() == 10 && std::regex_match(codes[0].get<std::string>(), std::regex("^[a-z0-9]{4}-[a-z0-9]{4}$")));
    CHECK(server.call("GET", "/auth/autologin", std::nullopt, token).data["two_factor_enabled"] == true);
    // Once two-factor is on, setup is refused, so the active key cannot be replaced without
    // disabling it first.
    CHECK_EQ(server.call("POST", "/auth/2fa/setup", std::nullopt, token).status, 400);

    // The client sends no code at sign-in: the password alone still works.
    signIn(server, "otp.user@merovane.test", "Password1");

    check::section("two-factor disable with a recovery code, then with a one-time code");
    // The letters fail the one-time check, so this request gets as far as the recovery-code
    // lookup.
    CHECK_EQ(server.call("POST", "/auth/2fa/disable", json{{"code", "zzzz-zzzz"}}, token).status, 400);
    const std::string recovery = codes[3].get<std::string>();
    CHECK_EQ(server.call("POST", "/auth/2fa/disable", json{{"code", recovery}}, token).status, 200);
    CHECK(server.call("GET", "/auth/autologin", std::nullopt, token).data["two_factor_enabled"] == false);
    // Two-factor is already off, so this 400 comes from the state check and says nothing yet about
    // whether the code was used up.
    CHECK_EQ(server.call("POST", "/auth/2fa/disable", json{{"code", recovery}}, token).status, 400);

    const std::string secondSecret = server.call("POST", "/auth/2fa/setup", std::nullopt, token).data.value("secret", "");
    CHECK(secondSecret != secret);
    CHECK_EQ(server.call("POST", "/auth/2fa/enable", json{{"code", currentCode(secondSecret)}}, token).status, 200);
    // Now two-factor is on again and the old code does reach the lookup. Refusing it shows that
    // enabling put a new set in place of the old one.
    CHECK_EQ(server.call("POST", "/auth/2fa/disable", json{{"code", recovery}}, token).status, 400); // old set is gone
    CHECK_EQ(server.call("POST", "/auth/2fa/disable", json{{"code", currentCode(secondSecret)}}, token).status, 200);
}

void testSessions(const TestServer &server)
{
    check::section("session list");
    server.call("POST", "/auth/register",
                json{{"email", "sessions@merovane.test"}, {"full_name", "S"}, {"password", "Password1"}});
    const std::string first = signIn(server, "sessions@merovane.test", "Password1");
    const std::string second = signIn(server, "sessions@merovane.test", "Password1");
    const std::string third = signIn(server, "sessions@merovane.test", "Password1");

    const Reply listed = server.call("GET", "/auth/sessions", std::nullopt, first);
    CHECK_EQ(listed.status, 200);
    CHECK(listed.data.is_array() && listed.data.size() == 3);
    // Of the three sessions, the caller's own id goes to currentId. Each of the other two
    // overwrites otherId, so it ends up holding the one listed last.
    std::string currentId;
    std::string otherId;
    for (const json &session : listed.data.is_array() ? listed.data : json::array()) {
        CHECK(session["id"].is_string());
        // The same values are expected for all three sessions, because the same helper signed them
        // in.
        CHECK_EQ(session.value("device", ""), "Macmini9,1 (macOS 13.6)");
        CHECK_EQ(session.value("platform", ""), "macos");
        CHECK_EQ(session.value("ip_address", ""), "203.0.113.7");
        CHECK(std::regex_match(session.value("last_seen", ""), std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")));
        CHECK(session["current"].is_boolean());
        (session.value("current", false) ? currentId : otherId) = session.value("id", "");
    }
    CHECK(!currentId.empty() && !otherId.empty());

    check::section("revoking sessions");
    // The decoded id contains a slash and a blank. It must still arrive as one path segment, and
    // the text checked below shows that the session handler gave the 404. testRecording later
    // looks for this very path.
    const Reply unknown = server.call("DELETE", "/auth/sessions/no%2Fsuch%20id", std::nullopt, first);
    CHECK_EQ(unknown.status, 404);
    CHECK(isDetailText(unknown, "A munkamenet nem található."));

    const Reply revoked = server.call("DELETE", "/auth/sessions/" + otherId, std::nullopt, first);
    CHECK_EQ(revoked.status, 200);
    CHECK_EQ(server.call("GET", "/auth/sessions", std::nullopt, first).data.size(), 2u);
    // The test cannot tell whether otherId belongs to the second or the third sign-in, since both
    // may carry the same times. It only requires that one of the two tokens has stopped working.
    const bool secondGone = server.call("GET", "/auth/autologin", std::nullopt, second).status == 401;
    const bool thirdGone = server.call("GET", "/auth/autologin", std::nullopt, third).status == 401;
    CHECK(secondGone != thirdGone); // exactly the revoked one is refused

    const Reply others = server.call("POST", "/auth/sessions/revoke-others", std::nullopt, first);
    CHECK_EQ(others.status, 200);
    // Three sessions less the one revoked above leave the caller's own and one other. The default
    // of -1 makes a missing field fail.
    CHECK_EQ(others.data.value("revoked", -1), 1);
    CHECK_EQ(server.call("GET", "/auth/sessions", std::nullopt, first).data.size(), 1u);

    // Revoking one's own session is allowed and ends it.
    CHECK_EQ(server.call("DELETE", "/auth/sessions/" + currentId, std::nullopt, first).status, 200);
    // The token itself is still correctly signed; it is refused because its session is gone.
    const Reply after = server.call("GET", "/auth/autologin", std::nullopt, first);
    CHECK_EQ(after.status, 401);
    CHECK(after.data.is_object() && after.data["detail"].is_string());
}

// Reads back what the server recorded during the other tests, so it depends on the requests they
// made and must run after them.
void testRecording(const fs::path &file)
{
    check::section("request recording");
    std::ifstream in(file);
    std::vector<json> lines;
    // A line that does not parse becomes a discarded value instead of throwing, and the is_object
    // check below then reports it.
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line, nullptr, false));
    CHECK(lines.size() > 20);

    bool sawLogin = false;
    bool sawEncodedDelete = false;
    bool sawEcho = false;
    for (const json &line : lines) {
        if (!CHECK(line.is_object()))
            continue;
        // Only the first sign-in with an object body is examined. That is the wrong-password
        // attempt in testSignIn, built by loginBody; the later request with just an email has no
        // device_data and would fail these checks.
        if (line["method"] == "POST" && line["path"] == "/auth/login" && line["body"].is_object() && !sawLogin) {
            sawLogin = true;
            CHECK(line["body"]["device_data"].is_object());
            CHECK_EQ(line["headers"].value("X-Device-Id", ""), "0123456789abcdef0123456789abcdef");
            // cpp-httplib adds REMOTE_ADDR to the request headers itself. The client did not send
            // it, so the record must not show it.
            CHECK(!line["headers"].contains("REMOTE_ADDR"));
        }
        // The path has to be recorded as it was sent, still percent-encoded, since decoding would
        // turn %2F into a real slash.
        sawEncodedDelete = sawEncodedDelete || line["path"] == "/auth/sessions/no%2Fsuch%20id";
        if (line["path"] == "/ip/json") {
            sawEcho = true;
            // The query is recorded in its own field and is not part of path, which is why the
            // comparison above has no question mark.
            CHECK_EQ(line.value("query", ""), "format=json");
            CHECK(line["body"].is_null());
        }
    }
    CHECK(sawLogin);
    CHECK(sawEncodedDelete);
    CHECK(sawEcho);
}
} // namespace

// Runs the API tests against one shared server. The inner block destroys that server before
// testRecording opens the file, so the recording is finished by then, and the scratch directory is
// removed only after it has been read.
int main()
{
    const fs::path recordFile = scratchDir() / "requests.jsonl";
    {
        Options options;
        options.recordFile = recordFile;
        TestServer server(options);
        // Without a bound port every request would fail, so the run ends here with this one failed
        // check in the summary.
        if (!CHECK(server.bound()))
            return check::summary();
        testIpEcho(server);
        testSignIn(server);
        testRegistrationAndRecovery(server);
        testProfile(server);
        testTwoFactor(server);
        testSessions(server);
    }
    testRecording(recordFile);
    fs::remove_all(scratchDir());
    return check::summary();
}
