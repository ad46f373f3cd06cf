/*
 * Finds the device's public IP address by asking two echo services in turn through an HttpClient
 * of its own. The JSON service comes first, and the plain-text one is asked only when that yields
 * no usable answer. Failed requests are swallowed, so the caller gets a fixed fallback text
 * instead of an error.
 */
#include "core/network/network_info_service.h"

#include "core/network/http_client.h"
#include "core/platform/build_constants.h"

// The builder only throws, so an override has to supply the value before anything reads it.
const Provider<QString> ipAddressProvider{"ipAddressProvider", [](ProviderContainer &) -> std::shared_ptr<QString> {
    throw NotImplementedError("Az ipAddressProvider-t a main()-ben override-olni kell.");
}};

namespace {
HttpClientConfig echoClientConfig(std::chrono::milliseconds timeout)
{
    // The base URL stays empty, so both services are given as absolute URLs; the body's cap keeps
    // its default.
    HttpClientConfig config;
    config.limits.connectTimeout = timeout;
    config.limits.receiveTimeout = timeout;
    // The echo requests carry nothing of ours, so Qt's own rule serves: any redirect but one
    // from https down to http.
    config.redirectPolicy = QNetworkRequest::NoLessSafeRedirectPolicy;
    return config;
}
} // namespace

NetworkInfoService::NetworkInfoService()
    : NetworkInfoService(build_constants::ipEchoJsonUrl(), build_constants::ipEchoTextUrl(), std::chrono::seconds(8))
{
}

NetworkInfoService::NetworkInfoService(QString jsonServiceUrl, QString textServiceUrl, std::chrono::milliseconds timeout)
    : _jsonServiceUrl(std::move(jsonServiceUrl)),
      _textServiceUrl(std::move(textServiceUrl)),
      _client(std::make_shared<HttpClient>(echoClientConfig(timeout)))
{
}

NetworkInfoService::~NetworkInfoService() = default;

QCoro::Task<QString> NetworkInfoService::fetchPublicIp()
{
    // Keeps the service alive across both awaits; it must be owned by a shared_ptr.
    const auto self = shared_from_this();
    try {
        HttpRequest request{"GET", _jsonServiceUrl, {}, std::nullopt, {}, {}};
        request.query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
        const HttpResponse response = co_await _client->send(request);
        // An answer of another shape, or without a string "ip", falls through to the text service
        // just as an exception does.
        if (response.data && response.data->is_object()) {
            const auto ip = response.data->find("ip");
            if (ip != response.data->end() && ip->is_string())
                co_return json::toQString(ip->get<std::string>());
        }
    } catch (...) {
    }

    try {
        const HttpResponse response = co_await _client->get(_textServiceUrl);
        // A JSON null is no body.
        if (response.data && !response.data->is_null()) {
            // Trimming drops a closing line break and makes a blank body count as no answer.
            const QString text = json::textForm(*response.data).trimmed();
            if (!text.isEmpty())
                co_return text;
        }
    } catch (...) {
    }
    // Reached when neither service gave an address; the caller cannot tell which one failed or
    // why.
    co_return QStringLiteral("0.0.0.0");
}
