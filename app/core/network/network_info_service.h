#pragma once

#include "core/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class HttpClient;

// Finds the machine's public IP address: the JSON echo service first, then the plain-text one,
// then "0.0.0.0". Uses its own client: no base URL, no default headers, no interceptors, so
// neither device headers nor a token reach the echo services. Shared-owned (see task_runner.h).
class NetworkInfoService : public std::enable_shared_from_this<NetworkInfoService> {
public:
    NetworkInfoService();
    // For tests: other services and shorter time-outs.
    NetworkInfoService(QString jsonServiceUrl, QString textServiceUrl, std::chrono::milliseconds timeout);
    ~NetworkInfoService();

    QCoro::Task<QString> fetchPublicIp();

private:
    QString _jsonServiceUrl;
    QString _textServiceUrl;
    std::shared_ptr<HttpClient> _client;
};

// Fixed at start-up; reading it from any other registry fails with a not-implemented error.
extern const Provider<QString> ipAddressProvider;
