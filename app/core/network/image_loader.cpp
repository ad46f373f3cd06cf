#include "core/network/image_loader.h"

#include "core/network/transfer_guard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcorosignal.h>

namespace {

bool fetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

// A fetch on its way, awaited by every load of its address.
struct PendingImage {
    bool done = false;
    std::optional<QByteArray> result;
};

const Provider<ImageLoader> imageLoaderProvider{"imageLoaderProvider", [](ProviderContainer &) {
    return std::make_shared<ImageLoader>();
}};

ImageLoader::ImageLoader() : ImageLoader(TransferLimits().connectTimeout, TransferLimits().receiveTimeout) {}

ImageLoader::ImageLoader(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout)
    : _network(new QNetworkAccessManager(this)), _limits{connectTimeout, receiveTimeout, kMaxBytes}
{
    // No cache, no stored credentials: each request carries only what it says.
    _network->setCookieJar(nullptr);
    _network->setCache(nullptr);
}

ImageLoader::~ImageLoader() = default;

QCoro::Task<std::optional<QByteArray>> ImageLoader::load(QString url)
{
    if (const auto done = _done.constFind(url); done != _done.constEnd())
        co_return *done;
    if (auto pending = _pending.value(url)) {
        // Someone else fetches it; wait for that fetch to end.
        while (!pending->done)
            co_await qCoro(this, &ImageLoader::fetched);
        co_return pending->result;
    }

    auto pending = std::make_shared<PendingImage>();
    _pending.insert(url, pending);
    std::optional<QByteArray> result = co_await fetch(url);
    pending->result = result;
    pending->done = true;
    _pending.remove(url);
    Q_EMIT fetched(url);
    co_return result;
}

QCoro::Task<std::optional<QByteArray>> ImageLoader::fetch(QString url)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!fetchable(address)) {
        _done.insert(url, std::nullopt);
        co_return std::nullopt;
    }

    QNetworkRequest request(address);
    // Each redirect is checked below: https targets only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    ++_requests;
    QNetworkReply *reply = _network->get(request);
    bool refused = false;  // the server's answer is not to be had: kept for the run
    // Ends with the transfer (the reply outlives it).
    QObject scope;
    QObject::connect(reply, &QNetworkReply::redirected, &scope, [reply, &refused](const QUrl &target) {
        if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
            Q_EMIT reply->redirectAllowed();
        } else {
            refused = true;
            reply->abort();
        }
    });
    const Transfer transfer = co_await guardTransfer(reply, _limits);

    std::optional<QByteArray> result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    switch (transfer.ending) {
    case Transfer::Ending::connectTimeout:
    case Transfer::Ending::receiveTimeout:
        co_return std::nullopt;  // not kept: a later view tries again
    case Transfer::Ending::tooLarge:
        refused = true;
        break;
    case Transfer::Ending::finished:
        if (!refused && reply->error() == QNetworkReply::NoError && status.isValid()) {
            const int code = status.toInt();
            // A body cut short that Qt took for whole is no picture.
            if (code >= 200 && code <= 299 && !transfer.cutShort())
                result = transfer.body;
            refused = true;  // a real answer: kept, whatever it was
        } else if (status.isValid()) {
            refused = true;  // the server answered with an error status
        }
        break;
    }
    if (refused)
        _done.insert(url, result);
    co_return result;
}
