#pragma once

#include "core/device/device_payload.h"
#include "core/state/provider.h"

#include <QString>

#include <chrono>
#include <memory>

class HttpClient;
class TokenStorage;

// The origin of the REST API this build talks to.
QString apiBaseUrl();

// The shared client of the REST API: the API origin, 15 s connect and receive time-outs, the five
// device headers on every request, and the interceptor that adds the bearer token and drops the
// stored session when an authenticated request is refused with 401. Its requests fail with
// ApiException (ApiException::fromTransportError of the client's HttpError).
std::shared_ptr<HttpClient> createApiClient(std::shared_ptr<TokenStorage> storage, const DevicePayload &device);

// The same against another origin and with other time-outs (tests).
std::shared_ptr<HttpClient> createApiClient(std::shared_ptr<TokenStorage> storage, const DevicePayload &device,
                                            QString baseUrl, std::chrono::milliseconds connectTimeout,
                                            std::chrono::milliseconds receiveTimeout);

// The one client of the REST API, shared by every repository: the API origin and the device
// payload fixed at start-up (deviceInfoProvider), the token from tokenStorageProvider.
extern const Provider<HttpClient> apiClientProvider;
