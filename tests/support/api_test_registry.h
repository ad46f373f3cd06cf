#pragma once

#include "core/device/device_payload.h"
#include "core/state/provider.h"
#include "support/fake_stores.h"

#include <QString>

#include <chrono>
#include <memory>

class HttpClient;
class TokenStorage;

// A provider registry wired as at start-up, but against a test server and an in-memory secure
// store: the token storage, the device payload, the IP address and the API client are fixed, and
// the router has the program's routes.
class ApiTestRegistry {
public:
    // `store` defaults to a new MemoryStore; a GatedStore holds every store operation back.
    explicit ApiTestRegistry(QString baseUrl, DevicePayload device = samplePayload(),
                             std::chrono::milliseconds timeout = std::chrono::seconds(10),
                             std::shared_ptr<MemoryStore> store = nullptr);
    ~ApiTestRegistry();

    // macOS-like facts with every member set.
    static DevicePayload samplePayload();
    static QString sampleIp() { return QStringLiteral("203.0.113.7"); }

    ProviderContainer &container() { return *_container; }
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<TokenStorage> storage;
    std::shared_ptr<HttpClient> client;
    DevicePayload device;

private:
    std::unique_ptr<ProviderContainer> _container;
};
