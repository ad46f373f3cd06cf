/*
 * Sends requests through QNetworkAccessManager and turns each outcome into an HttpResponse or an
 * exception. The verb methods only build a request and pass it to send(), which merges the
 * headers, runs the interceptors and calls transfer() for the exchange itself. An HttpError from
 * transfer() goes back through the interceptors and then through reportFailure, if set, before it
 * reaches the caller. The client must be owned by a shared_ptr, and its interceptors belong in
 * place before the first request.
 */
#include "core/network/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

namespace {

// Parameters and letter case do not count: "Application/JSON; charset=utf-8" is compared as
// "application/json". The suffix test also accepts types such as "application/problem+json".
bool isJsonContentType(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type.endsWith("+json") || type == "text/json";
}

} // namespace

std::optional<Json> decodeResponseBody(const QByteArray &contentType, const QByteArray &body, bool &malformed)
{
    malformed = false;
    if (body.isEmpty())
        return std::nullopt;
    if (!isJsonContentType(contentType))
        return Json(body.toStdString());
    auto value = json::parse(body);
    // An empty body and broken JSON both return nothing; only this flag tells them apart, so a
    // caller has to look at it.
    malformed = !value;
    return value;
}

namespace {

// Used only when no HTTP status arrived. Time-outs noticed by guardTransfer() are thrown before
// this point, so TimeoutError here is one Qt reported itself.
HttpErrorKind classify(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return HttpErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::cancelled;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpErrorKind::connectionError;
    default:
        return HttpErrorKind::unknown;
    }
}

const char *kindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionTimeout: return "connection timeout";
    case HttpErrorKind::sendTimeout: return "send timeout";
    case HttpErrorKind::receiveTimeout: return "receive timeout";
    case HttpErrorKind::badCertificate: return "bad certificate";
    case HttpErrorKind::badResponse: return "bad response";
    case HttpErrorKind::cancelled: return "cancelled";
    case HttpErrorKind::connectionError: return "connection error";
    case HttpErrorKind::unknown: return "unknown";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // with switch warnings on can point at a kind added later without a name.
    return "unknown";
}

} // namespace

// Header names are compared without case, as HTTP treats them. A match keeps its place and
// spelling and gets the new value: setting "authorization" changes an existing "Authorization"
// instead of adding a second entry.
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The arguments are moved into the members first, so the text is built from this->request and
// this->response. A typical result is "bad response: GET /items (status 404)"; the query is left
// out unless it is written into the path.
HttpError::HttpError(HttpErrorKind kind, HttpRequest request, std::optional<HttpResponse> response, QString detail)
    : kind(kind), request(std::move(request)), response(std::move(response))
{
    // Never the body or the headers: they may hold a token or a password.
    _what = QByteArray(kindName(kind)) + ": " + this->request.method + ' ' + this->request.path.toUtf8();
    if (this->response)
        _what += " (status " + QByteArray::number(this->response->statusCode) + ')';
    if (!detail.isEmpty())
        _what += " - " + detail.toUtf8();
}

HttpClient::HttpClient(HttpClientConfig config, QObject *parent)
    : QObject(parent), _config(std::move(config)), _network(new QNetworkAccessManager(this))
{
    // transfer() still reads status, headers and error text after the reply has finished, so Qt
    // must not delete it on its own.
    _network->setAutoDeleteReplies(false);
    _network->setRedirectPolicy(_config.redirectPolicy);
    // Requests carry only the headers they are given: a cookie the server set would otherwise
    // go back with every later request, after sign-out too.
    _network->setCookieJar(nullptr);
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    // Both interceptor steps run in the order of adding. send() walks this list across suspension
    // points, so an append while a request is inside one of those loops could invalidate its
    // iterators.
    _interceptors.append(std::move(interceptor));
}

namespace {
// Built outside any coroutine and handed to send() by value: GCC 12 destroys a braced temporary
// inside a co_await expression twice.
HttpRequest makeRequest(QByteArray method, QString path, std::optional<Json> body, QVariantMap extra)
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    request.extra = std::move(extra);
    return request;
}
} // namespace

QCoro::Task<HttpResponse> HttpClient::get(QString path, QVariantMap extra)
{
    // Not a coroutine itself: the arguments are moved into the request and the caller gets the
    // task of send().
    return send(makeRequest("GET", std::move(path), std::nullopt, std::move(extra)));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, std::optional<Json> body, QVariantMap extra)
{
    return send(makeRequest("POST", std::move(path), std::move(body), std::move(extra)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, std::optional<Json> body, QVariantMap extra)
{
    return send(makeRequest("PATCH", std::move(path), std::move(body), std::move(extra)));
}

QCoro::Task<HttpResponse> HttpClient::deleteResource(QString path, QVariantMap extra)
{
    return send(makeRequest("DELETE", std::move(path), std::nullopt, std::move(extra)));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // Keeps the client alive while the coroutine is suspended. On a client not owned by a
    // shared_ptr this throws std::bad_weak_ptr.
    const auto self = shared_from_this();
    // Default headers come first, in their order; interceptors may add or replace.
    HttpHeaders headers = _config.defaultHeaders;
    // Appended even when a default has the same name. transfer() sets the headers in order and
    // setRawHeader() overwrites, so the request's own value is the one sent.
    for (const auto &h : request.headers)
        headers.append(h);
    request.headers = headers;
    // Awaited one after another, so each interceptor sees what earlier ones changed. An exception
    // thrown here goes straight to the caller, without onError() or reportFailure.
    for (const auto &interceptor : _interceptors)
        co_await interceptor->onRequest(request);

    // C++ does not allow co_await inside a catch block, so the error is copied out and the failure
    // steps run after it. Exceptions other than HttpError skip them.
    std::optional<HttpError> failure;
    try {
        co_return co_await transfer(request);
    } catch (const HttpError &error) {
        failure = error;
    }
    for (const auto &interceptor : _interceptors)
        co_await interceptor->onError(*failure);
    // The function must return a non-null exception_ptr, since rethrowing a null one is undefined
    // behaviour.
    if (_config.reportFailure)
        std::rethrow_exception(_config.reportFailure(*failure));
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::transfer(HttpRequest request)
{
    // Base and path are joined as plain text, so the slash between them has to be in one of the
    // two. With an empty base the path must be a complete URL.
    QUrl url = _config.baseUrl.isEmpty() ? QUrl(request.path)
                                         : QUrl(_config.baseUrl + request.path);
    // Replaces a query already written in the path; with an empty request.query that one stays.
    if (!request.query.isEmpty())
        url.setQuery(request.query);
    // Paths arrive percent-encoded already (a session id is one encoded segment).
    if (!_config.baseUrl.isEmpty())
        url = QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);

    // Qt writes header values as they are: a line break in one (say a token from a hostile
    // sign-in answer) would add headers of the server's choosing, or split the request.
    for (const auto &[name, value] : request.headers) {
        // Name and value are scanned in one pass before anything is sent, and the error text does
        // not repeat the value.
        for (const char c : name + value) {
            if (c == '\r' || c == '\n' || c == '\0')
                throw HttpError(HttpErrorKind::unknown, request, std::nullopt,
                                QStringLiteral("a header holds a line break or NUL"));
        }
    }

    QNetworkRequest netRequest(url);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    netRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    netRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    netRequest.setMaximumRedirectsAllowed(_config.maxRedirects);
    for (const auto &[name, value] : request.headers)
        netRequest.setRawHeader(name, value);

    QByteArray payload;
    if (request.body) {
        // Set after the raw headers, so it replaces a Content-Type among them. A body holding JSON
        // null still counts as a body; only an absent one leaves the payload empty.
        netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = json::serialize(*request.body);
    }

    const Transfer exchange = co_await guardTransfer(_network->sendCustomRequest(netRequest, request.method, payload),
                                                     _config.limits);
    // An ending other than finished is thrown without a response, even if a status had already
    // arrived.
    switch (exchange.ending) {
    case Transfer::Ending::finished:
        break;
    case Transfer::Ending::connectTimeout:
        throw HttpError(HttpErrorKind::connectionTimeout, request, std::nullopt, QString());
    case Transfer::Ending::receiveTimeout:
        throw HttpError(HttpErrorKind::receiveTimeout, request, std::nullopt, QString());
    case Transfer::Ending::tooLarge:
        throw HttpError(HttpErrorKind::unknown, request, std::nullopt, QStringLiteral("body over the size limit"));
    }

    // Borrowed from exchange and valid only as long as it. The body is taken from exchange.body,
    // not read from the reply.
    const QNetworkReply *raw = exchange.reply.get();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is looked at before Qt's error, because Qt also sets an error for answers such as
    // 404. Those must end as badResponse with their body, not be classified as network failures.
    if (!status.isValid()) {
        const auto error = raw->error();
        throw HttpError(error == QNetworkReply::NoError ? HttpErrorKind::unknown : classify(error),
                        request, std::nullopt, raw->errorString());
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    // Qt reports a status and whatever body arrived even when the connection dropped mid-body:
    // a success cut short is no success. (Other statuses fail anyway and keep their status.)
    if (response.statusCode >= 200 && response.statusCode <= 299 && exchange.cutShort())
        throw HttpError(HttpErrorKind::connectionError, request, std::nullopt, raw->errorString());
    bool malformed = false;
    // Decoded before the status is judged, so that a refusal carries its body and the error
    // message can be read from it.
    response.data = decodeResponseBody(raw->header(QNetworkRequest::ContentTypeHeader).toByteArray(), exchange.body,
                                       malformed);

    // Checked before malformed: a 500 with broken JSON stays a badResponse with its status, while
    // a 200 with broken JSON becomes an unknown failure. Redirect statuses that end up here fail
    // as well.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw HttpError(HttpErrorKind::badResponse, request, response, QString());
    if (malformed)
        throw HttpError(HttpErrorKind::unknown, request, response, QStringLiteral("malformed JSON body"));
    co_return response;
}
