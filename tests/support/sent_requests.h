#pragma once

#include "core/network/http_client.h"

#include <QStringList>

// Records, on the client's side, each request as the HTTP client starts it (its path) and each
// failure it reports. The client calls its interceptors synchronously when a request starts, so
// right after an action a test knows for certain whether anything was sent: no waiting for a
// server that might still receive it.
class SentRequests : public HttpInterceptor {
public:
    QCoro::Task<> onRequest(HttpRequest &request) override
    {
        paths.append(request.path);
        co_return;
    }

    QCoro::Task<> onError(const HttpError &error) override
    {
        failed.append(error.request.path);
        co_return;
    }

    int count(const QString &path) const { return int(paths.count(path)); }

    QStringList paths;   // in the order sent
    QStringList failed;  // the paths of the requests that failed, in the order they ended
};
