// The development server's transport behaviour: token lifetime, injected
// faults, answer delay, HTTPS, body-less requests and a busy port.

#include "check.h"
#include "test_server.h"

#include "clock.h"
#include "demo_account.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

using namespace devserver;
using testing::loginBody;
using testing::Reply;
using testing::scratchDir;
using testing::signIn;
using testing::TestServer;

namespace {

namespace fs = std::filesystem;

// Sends `request` as is and returns the first line of the answer ("" on failure).
std::string rawStatusLine(int port, const std::string &request)
{
    // A plain socket is used because an HTTP client library would add headers of its own, such as
    // Content-Length, and the tests need the request without them.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return {};
    // If the server waited for a body that never comes, recv() gives up after 3 seconds and the
    // caller sees an empty line instead of blocking.
    timeval timeout{3, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // A partly sent request counts as a failure. MSG_NOSIGNAL turns a connection closed by the
    // server into an error code, where SIGPIPE would end the test program.
    if (connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[512];
        const ssize_t received = recv(sock, buffer, sizeof buffer, 0);
        if (received > 0)
            answer.assign(buffer, static_cast<std::size_t>(received));
    }
    close(sock);
    // Without a line break find() returns npos, and substr() then keeps the whole text, which is
    // empty after a failure.
    return answer.substr(0, answer.find("\r\n"));
}

void testBodylessRequests(const TestServer &server)
{
    check::section("POST and DELETE without a body or Content-Length");
    const std::string token = signIn(server, kDemoEmail, kDemoPassword);
    // Everything after the request line, shared by the three requests. The empty line ends the
    // headers, and neither a length nor a body follows.
    const std::string head = "Host: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    CHECK_EQ(rawStatusLine(server.port(), "POST /auth/2fa/setup HTTP/1.1\r\n" + head), "HTTP/1.1 200 OK");
    CHECK_EQ(rawStatusLine(server.port(), "POST /auth/sessions/revoke-others HTTP/1.1\r\n" + head),
             "HTTP/1.1 200 OK");
    // The 404 shows that the request was answered for its unknown session id and not rejected for
    // its missing body.
    CHECK_EQ(rawStatusLine(server.port(), "DELETE /auth/sessions/unknown HTTP/1.1\r\n" + head),
             "HTTP/1.1 404 Not Found");
}

void testBusyPort(const TestServer &running)
{
    check::section("a busy port is refused");
    Options options;
    options.port = running.port();
    // Uses DevServer directly, because TestServer would replace the port with 0 and find a free
    // one.
    DevServer second(options);
    CHECK(!second.bind());
    CHECK(!second.error().empty());
}

void testTokenExpiry()
{
    check::section("token lifetime option");
    // The test and the server share this clock, so time can be moved forward without sleeping.
    const auto clock = std::make_shared<SettableClock>(1'700'000'000);
    Options options;
    // The token is issued at 1'700'000'000 and its `exp` is 1'700'000'001: the first advance
    // reaches that second, the second one passes it.
    options.tokenLifetimeSeconds = 1;
    options.clock = clock;
    TestServer server(options);
    const std::string token = signIn(server, kDemoEmail, kDemoPassword);
    CHECK_EQ(server.call("GET", "/auth/autologin", std::nullopt, token).status, 200);
    // Valid through the second of its `exp`, expired from the next one on.
    clock->advance(1);
    CHECK_EQ(server.call("GET", "/auth/autologin", std::nullopt, token).status, 200);
    clock->advance(1);
    const Reply expired = server.call("GET", "/auth/autologin", std::nullopt, token);
    CHECK_EQ(expired.status, 401);
    CHECK(expired.data.is_object() && expired.data.value("detail", "") == "A token lejárt. Jelentkezz be újra.");
}

void testFaults()
{
    check::section("fault: html500");
    Options options;
    // The same options object is reused for all cases below, and each server gets a copy. The
    // inner blocks stop one server before the next case starts.
    options.fault = FaultMode::Html500;
    {
        TestServer server(options);
        const Reply reply = server.call("POST", "/auth/login", loginBody(kDemoEmail, kDemoPassword));
        CHECK_EQ(reply.status, 500);
        CHECK(reply.contentType.starts_with("text/html"));
        CHECK(reply.body.find("<html>") != std::string::npos);
    }

    check::section("fault: malformed-json");
    options.fault = FaultMode::MalformedJson;
    {
        TestServer server(options);
        const Reply reply = server.call("GET", "/ip/json?format=json");
        CHECK_EQ(reply.status, 200);
        CHECK(reply.contentType.starts_with("application/json"));
        // Status and content type look like a normal answer; only the body fails to parse, so a
        // client cannot detect this fault from the headers.
        CHECK(reply.data.is_discarded());
    }

    check::section("fault: hang");
    options.fault = FaultMode::Hang;
    {
        TestServer server(options);
        // The server never answers, so the short time-out bounds the wait to about a second, and
        // -1 is what send() reports for it.
        const Reply reply = server.call("GET", "/auth/autologin", std::nullopt, {}, /*readTimeoutSeconds=*/1);
        CHECK_EQ(reply.status, -1);
    } // stopping must not wait for the hanging handler

    check::section("answer delay");
    // Needed because the options still carry the hang fault from the case before.
    options.fault = FaultMode::None;
    options.delayMs = 300;
    {
        TestServer server(options);
        // Taken after the server is up, so start-up time cannot help reach the 300 ms. Only a
        // lower limit is checked, as a busy machine may take longer.
        const auto start = std::chrono::steady_clock::now();
        CHECK_EQ(server.call("GET", "/ip/text").status, 200);
        CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(300));
    }
}

// Creates a P-256 key and a certificate valid for one hour from now, and writes both as PEM.
// Returns false if any checked step fails, and releases the key and certificate either way.
bool writeSelfSignedCertificate(const fs::path &certFile, const fs::path &keyFile)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // X.509 versions count from zero, so 2 stands for version 3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed. The signature covers the fields set above, so it has to
        // come last.
        X509_set_issuer_name(cert, name);
        // X509_sign returns the signature's size, or 0 on failure.
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE *certOut = std::fopen(certFile.c_str(), "w");
        FILE *keyOut = std::fopen(keyFile.c_str(), "w");
        // The null cipher and passphrase arguments write the key unencrypted, so it can be loaded
        // without a prompt.
        ok = certOut && keyOut && PEM_write_X509(certOut, cert)
            && PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
        // Each file is closed on its own, since one may have opened without the other. Closing
        // also flushes the text before the server reads it.
        if (certOut)
            std::fclose(certOut);
        if (keyOut)
            std::fclose(keyOut);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

void testTls()
{
    check::section("HTTPS");
    Options options;
    options.tlsCertFile = scratchDir() / "cert.pem";
    options.tlsKeyFile = scratchDir() / "key.pem";
    // Without the two files the server could not start with HTTPS, so the remaining checks are
    // skipped.
    if (!CHECK(writeSelfSignedCertificate(options.tlsCertFile, options.tlsKeyFile)))
        return;
    TestServer server(options);
    CHECK(server.bound());
    CHECK(server.origin().starts_with("https://127.0.0.1:"));
    const std::string token = signIn(server, kDemoEmail, kDemoPassword);
    CHECK_EQ(server.call("GET", "/auth/autologin", std::nullopt, token).status, 200);

    check::section("unusable certificate files");
    Options broken;
    broken.tlsCertFile = scratchDir() / "missing.pem";
    // The key file is a good one, so the missing certificate alone causes the refusal. The error
    // is already set after construction, and bind() must fail as well.
    broken.tlsKeyFile = options.tlsKeyFile;
    DevServer refused(broken);
    CHECK(!refused.error().empty());
    CHECK(!refused.bind());
}
} // namespace

int main()
{
    {
        // One server with default options serves both tests; the block ends its life before the
        // later tests start their own.
        TestServer server(Options{});
        if (!CHECK(server.bound()))
            return check::summary();
        testBodylessRequests(server);
        testBusyPort(server);
    }
    testTokenExpiry();
    testFaults();
    testTls();
    // Comes after the HTTPS test, the one that keeps its certificate and key in this folder.
    fs::remove_all(scratchDir());
    return check::summary();
}
