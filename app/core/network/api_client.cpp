#include "core/network/api_client.h"

#include "core/device/device_info_service.h"
#include "core/network/api_exception.h"
#include "core/network/http_client.h"
#include "core/platform/build_constants.h"
#include "core/storage/token_storage.h"

namespace {

constexpr std::chrono::milliseconds apiTimeout{15000};

// Only an explicit boolean true opts a request out of the session handling.
bool skipsAuth(const HttpRequest &request)
{
    const QVariant flag = request.extra.value(QStringLiteral("skipAuth"));
    return flag.typeId() == QMetaType::Bool && flag.toBool();
}

// Adds the stored bearer token to each request and forgets the session when the server refuses it.
// The token is read anew every time: there is no copy in memory to go stale.
class AuthInterceptor : public HttpInterceptor {
public:
    explicit AuthInterceptor(std::shared_ptr<TokenStorage> storage) : _storage(std::move(storage)) {}

    QCoro::Task<> onRequest(HttpRequest &request) override
    {
        if (skipsAuth(request))
            co_return;
        if (const auto token = co_await _storage->readAccessToken())
            request.setHeader("Authorization", "Bearer " + token->toUtf8());
    }

    QCoro::Task<> onError(const HttpError &error) override
    {
        // No retry and no notice to the auth state: the next start finds no token and signs out.
        if (error.response && error.response->statusCode == 401 && !skipsAuth(error.request))
            co_await _storage->clear();
    }

private:
    std::shared_ptr<TokenStorage> _storage;
};

HttpHeaders deviceHeaders(const DevicePayload &device)
{
    static const std::pair<const char *, const char *> headerKeys[] = {
        {"X-Device-Platform", "platform"},
        {"X-Device-Model", "model"},
        {"X-OS-Version", "os_version"},
        {"X-App-Version", "app_version"},
        {"X-Device-Id", "device_id"},
    };
    HttpHeaders headers;
    for (const auto &[header, key] : headerKeys) {
        const auto value = device.value(QLatin1String(key));
        headers.append({header, value ? value->toUtf8() : QByteArrayLiteral("unknown")});
    }
    return headers;
}

} // namespace

const Provider<HttpClient> apiClientProvider{"apiClientProvider", [](ProviderContainer &c) {
    return createApiClient(c.readShared(tokenStorageProvider), c.read(deviceInfoProvider));
}};

QString apiBaseUrl()
{
    return build_constants::apiBaseUrl();
}

std::shared_ptr<HttpClient> createApiClient(std::shared_ptr<TokenStorage> storage, const DevicePayload &device)
{
    return createApiClient(std::move(storage), device, apiBaseUrl(), apiTimeout, apiTimeout);
}

std::shared_ptr<HttpClient> createApiClient(std::shared_ptr<TokenStorage> storage, const DevicePayload &device,
                                            QString baseUrl, std::chrono::milliseconds connectTimeout,
                                            std::chrono::milliseconds receiveTimeout)
{
    HttpClientConfig config;
    config.baseUrl = std::move(baseUrl);
    config.limits.connectTimeout = connectTimeout;
    config.limits.receiveTimeout = receiveTimeout;
    config.defaultHeaders = deviceHeaders(device);
    // Every request carries the device headers and most the bearer token, and Qt would copy both
    // onto a redirect to another host. Redirects are followed within the API's origin (same
    // scheme, host and port) only; one elsewhere fails the request. Not "no redirects at all":
    // a redirect inside the origin shows the credentials to nobody new.
    config.redirectPolicy = QNetworkRequest::SameOriginRedirectPolicy;
    // The one place where a transport failure becomes what the user is told; an answer of the
    // wrong shape stays the repositories' TypeError.
    config.reportFailure = [](const HttpError &error) {
        return std::make_exception_ptr(ApiException::fromTransportError(error));
    };
    auto client = std::make_shared<HttpClient>(std::move(config));
    client->addInterceptor(std::make_shared<AuthInterceptor>(std::move(storage)));
    return client;
}
