#pragma once

#include "features/auth/application/auth_state.h"
#include "support/api_test_registry.h"
#include "support/scripted_http_server.h"
#include "support/sent_requests.h"

#include <QString>

#include <chrono>
#include <memory>

class AuthController;
class User;

// The registry of screen tests: the REST API is a scripted loopback server, the secure store is
// in memory (session, avatar and both preferences), the device facts are fixed. Nothing is
// created until a test reads it, as at start-up.
class ScreenHarness {
public:
    explicit ScreenHarness(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~ScreenHarness();

    ProviderContainer &container() { return _registry->container(); }
    MemoryStore &store() { return *_registry->store; }
    ScriptedHttpServer server;
    // What the API client has sent, recorded as it sends it.
    SentRequests &sent() { return *_sent; }

    // A signed-in session in the store; the session check gets `user` from "/auth/autologin".
    void storeSession(const Json &user);
    // Creates the auth controller and waits until the session check has decided.
    AuthController &auth();
    bool waitForStatus(AuthStatus status, int timeoutMs = 5000);

    static Json userJson(const QString &fullName, const QString &email,
                         const std::optional<QString> &avatarUrl = std::nullopt);
    // Installs the catalogue of `code` ("hu", "en") as the one in force.
    static void useLanguage(const QString &code);

private:
    std::unique_ptr<ApiTestRegistry> _registry;
    std::shared_ptr<SentRequests> _sent = std::make_shared<SentRequests>();
};
