#pragma once

#include "core/network/transfer_guard.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QString path;                 // relative to the client's base URL, or an absolute URL
    QUrlQuery query;
    std::optional<Json> body;     // sent as JSON when present
    HttpHeaders headers;          // set by interceptors; the default headers come first
    QVariantMap extra;            // per-request options, never sent (e.g. "skipAuth")

    void setHeader(const QByteArray &name, const QByteArray &value);
    bool hasHeader(const QByteArray &name) const;
};

struct HttpResponse {
    int statusCode = 0;
    // The decoded body: JSON when the response declares a JSON content type, otherwise its text
    // as a JSON string; nothing for an empty body.
    std::optional<Json> data;
};

// A body as the client hands it on: JSON when the content type declares JSON (nothing, and
// `malformed` set, when it does not parse), otherwise its text as a JSON string; nothing for an
// empty body.
std::optional<Json> decodeResponseBody(const QByteArray &contentType, const QByteArray &body, bool &malformed);

// The failure kinds, in the order the error texts are chosen.
enum class HttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancelled,
    connectionError,
    unknown,
};

// A failed request as the client reports it. A bad response always carries the response.
class HttpError : public std::exception {
public:
    HttpError(HttpErrorKind kind, HttpRequest request, std::optional<HttpResponse> response, QString detail);
    const char *what() const noexcept override { return _what.constData(); }

    HttpErrorKind kind;
    HttpRequest request;
    std::optional<HttpResponse> response;

private:
    QByteArray _what;  // for logs: kind, method, path and status only
};

// Runs around every request of a client. Both steps always pass the request or failure on.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<> onRequest(HttpRequest &request) = 0;
    virtual QCoro::Task<> onError(const HttpError &error) = 0;
};

struct HttpClientConfig {
    QString baseUrl;  // empty: request paths are absolute URLs
    // The time-outs and the body's cap. Without a cap Qt keeps whatever a server sends in memory;
    // a larger body fails the request as an unknown failure.
    TransferLimits limits;
    HttpHeaders defaultHeaders;
    // Qt copies a request's headers onto the redirected request, and its own default
    // (NoLessSafeRedirectPolicy) follows a redirect to any host. A client whose requests carry
    // credentials keeps to the origin it asked; one that carries none may relax this.
    QNetworkRequest::RedirectPolicy redirectPolicy = QNetworkRequest::SameOriginRedirectPolicy;
    // What a failure reaches the caller as, once the interceptors have seen it: the HttpError
    // itself when unset (the API client reports the ApiException the user is told).
    std::function<std::exception_ptr(const HttpError &)> reportFailure;
    // Qt follows up to 50 redirects by default; none of our servers needs more than one or two.
    int maxRedirects = 5;
};

// A small HTTP client over QNetworkAccessManager: JSON bodies in and out, statuses 200-299
// accepted, every failure classified into an HttpError kind. TLS certificates are always verified.
// Each exchange runs under the config's TransferLimits (see transfer_guard.h).
// Lives on the GUI thread; shared-owned, each request holds it until it ends (see task_runner.h).
class HttpClient : public QObject, public std::enable_shared_from_this<HttpClient> {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientConfig config, QObject *parent = nullptr);
    ~HttpClient() override;

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const HttpClientConfig &config() const { return _config; }

    // Throws HttpError for every failure (or what config().reportFailure makes of it), after the
    // interceptors' failure step.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QString path, QVariantMap extra = {});
    QCoro::Task<HttpResponse> post(QString path, std::optional<Json> body = std::nullopt, QVariantMap extra = {});
    QCoro::Task<HttpResponse> patch(QString path, std::optional<Json> body = std::nullopt, QVariantMap extra = {});
    QCoro::Task<HttpResponse> deleteResource(QString path, QVariantMap extra = {});

private:
    QCoro::Task<HttpResponse> transfer(HttpRequest request);

    HttpClientConfig _config;
    QNetworkAccessManager *_network;
    QList<std::shared_ptr<HttpInterceptor>> _interceptors;
};
