/*
 * Wires up what a test of API code needs without the real keyring or device lookups. A memory
 * store backs one TokenStorage, which goes both to the API client and to the container, so the two
 * work on the same session. The container's providers are overridden with these ready-made objects
 * before the router is set up on it.
 */
#include "support/api_test_registry.h"

#include "core/device/device_info_service.h"
#include "core/network/network_info_service.h"
#include "core/network/api_client.h"
#include "core/network/http_client.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"
#include "routes.h"

// A given store keeps its entries, so a second registry can start from what a first one saved;
// null makes an empty one. Members are initialised in declaration order, so `store` must be
// declared before `storage`.
ApiTestRegistry::ApiTestRegistry(QString baseUrl, DevicePayload payload, std::chrono::milliseconds timeout,
                                 std::shared_ptr<MemoryStore> givenStore)
    : store(givenStore ? std::move(givenStore) : std::make_shared<MemoryStore>()),
      storage(std::make_shared<TokenStorage>(store)),
      device(std::move(payload)),
      _container(std::make_unique<ProviderContainer>())
{
    // Reads `device`, since `payload` has been moved from by now.
    client = createApiClient(storage, device, std::move(baseUrl), timeout, timeout);
    _container->overrideWithValue(tokenStorageProvider, storage);
    // The container gets its own copy: changing `device` later does not reach the provider.
    _container->overrideWithValue(deviceInfoProvider, std::make_shared<DevicePayload>(device));
    _container->overrideWithValue(ipAddressProvider, std::make_shared<QString>(sampleIp()));
    _container->overrideWithValue(apiClientProvider, client);
    provideAppRouter(*_container);
}

ApiTestRegistry::~ApiTestRegistry() = default;

DevicePayload ApiTestRegistry::samplePayload()
{
    DevicePayload payload;
    payload.insert(QStringLiteral("platform"), QStringLiteral("macos"));
    payload.insert(QStringLiteral("model"), QStringLiteral("MacBookPro18,3"));
    payload.insert(QStringLiteral("os_version"), QStringLiteral("macOS 14.4.1"));
    payload.insert(QStringLiteral("app_version"), QStringLiteral("1.0.0+1"));
    payload.insert(QStringLiteral("device_id"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    return payload;
}
