/*
 * Gives the server tests a live server and a client within one process. Constructing a TestServer
 * binds the port, runs the serving loop on its own thread and returns once that loop is up;
 * destroying it stops the loop and joins the thread. call() turns JSON into text and passes it to
 * send(), which opens a new client for each request and packs the outcome into a Reply. signIn()
 * builds on both to fetch the token that tests hand back to later calls.
 */
#pragma once

// Runs a DevServer in-process on a free loopback port and talks to it with
// httplib's client, the way the desktop client would.

#include "check.h"
#include "dev_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace testing {

using nlohmann::json;

// A request without an answer leaves all defaults in place, so `data` is then null and not
// discarded; is_object() is false in both cases.
struct Reply {
    int status = -1; // -1: no answer (connection error, time-out)
    std::string body;
    std::string contentType;
    json data; // the body parsed as JSON; discarded when it is not JSON
};

// The serving thread holds `this`, so the object must stay where it was built.
class TestServer
{
public:
    explicit TestServer(devserver::Options options)
        : m_server([&options] {
            // Overwrites any port the caller chose; 0 lets the system pick a free one. This has to
            // happen before m_server is constructed from the options.
            options.port = 0;
            return options;
        }())
    {
        m_bound = m_server.bind();
        if (m_bound) {
            m_thread = std::thread([this] { m_server.serve(); });
            // Without this wait a first request, or an early stop(), could arrive before the loop
            // is running.
            while (!m_server.running())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    ~TestServer()
    {
        // stop() must come first, since join() waits for serve() to return. After a failed bind
        // there is no thread to join.
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool bound() const { return m_bound; }
    std::string origin() const { return m_server.origin(); }
    int port() const { return m_server.port(); }

    // One request with the five device headers; `token` adds the bearer header.
    Reply call(const std::string &method, const std::string &path, const std::optional<json> &body = std::nullopt,
               const std::string &token = {}, int readTimeoutSeconds = 10) const
    {
        return send(method, path, body ? body->dump() : std::string(), token, readTimeoutSeconds);
    }

    // The same with a body sent byte for byte.
    Reply send(const std::string &method, const std::string &path, const std::string &text,
               const std::string &token = {}, int readTimeoutSeconds = 10) const
    {
        httplib::Client client(origin());
        // The HTTPS test uses a self-signed certificate, which verification would reject.
        client.enable_server_certificate_verification(false);
        // Paths go out as written, so one that is already percent-encoded is not encoded twice.
        client.set_url_encode(false);
        client.set_read_timeout(readTimeoutSeconds, 0);
        httplib::Headers headers = {
            {"X-Device-Platform", "macos"},
            {"X-Device-Model", "MacBookPro18,3"},
            {"X-OS-Version", "macOS 14.4"},
            {"X-App-Version", "1.0.0+1"},
            {"X-Device-Id", "0123456789abcdef0123456789abcdef"},
        };
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        httplib::Result result = [&] {
            if (method == "POST")
                return client.Post(path, headers, text, "application/json");
            if (method == "PATCH")
                return client.Patch(path, headers, text, "application/json");
            if (method == "DELETE")
                return client.Delete(path, headers);
            // Any other method name ends up here as a GET, and `text` is not sent.
            return client.Get(path, headers);
        }();

        Reply reply;
        if (!result)
            return reply;
        reply.status = result->status;
        reply.body = result->body;
        reply.contentType = result->get_header_value("Content-Type");
        // With false as the last argument, text that is not JSON gives a discarded value instead
        // of an exception.
        reply.data = json::parse(reply.body, nullptr, false);
        return reply;
    }

private:
    devserver::DevServer m_server;
    bool m_bound = false;
    std::thread m_thread;
};

// A folder of this test process, removed by the test at its end.
inline std::filesystem::path scratchDir()
{
    // Runs on the first call only; the process id keeps parallel test runs apart.
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("devserver-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

inline json loginBody(const std::string &email, const std::string &password)
{
    return {{"email", email},
            {"password", password},
            {"device_data",
             {{"platform", "macos"},
              {"model", "Macmini9,1"},
              {"os_version", "macOS 13.6"},
              {"app_version", "1.0.0+1"},
              {"device_id", "ffeeddccbbaa99887766554433221100"}}},
            {"ip_address", "203.0.113.7"}};
}

inline std::string signIn(const TestServer &server, const std::string &email, const std::string &password)
{
    const Reply reply = server.call("POST", "/auth/login", loginBody(email, password));
    // value() throws on anything but an object, so a failed sign-in returns an empty token here.
    if (!CHECK_EQ(reply.status, 200) || !reply.data.is_object())
        return {};
    CHECK_EQ(reply.data.value("token_type", ""), "bearer");
    return reply.data.value("access_token", "");
}


} // namespace testing
