#include "core/network/image_loader.h"

#include "core/network/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace {

// The API client's time-outs.
constexpr std::chrono::milliseconds kTimeout{15000};

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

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

ImageLoader::ImageLoader() : ImageLoader(kTimeout, kTimeout) {}

ImageLoader::ImageLoader(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout)
    : _network(new QNetworkAccessManager(this)), _connectTimeout(connectTimeout), _receiveTimeout(receiveTimeout)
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
        QPointer<ImageLoader> self(this);
        while (!pending->done && self)
            co_await qCoro(this, &ImageLoader::fetched);
        co_return pending->result;
    }

    auto pending = std::make_shared<PendingImage>();
    _pending.insert(url, pending);
    QPointer<ImageLoader> self(this);
    std::optional<QByteArray> result = co_await fetch(url);
    pending->result = result;
    pending->done = true;
    if (self) {
        _pending.remove(url);
        Q_EMIT fetched(url);
    }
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
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(_network->get(request));
    QNetworkReply *raw = reply.get();

    bool refused = false;  // the server's answer is not to be had: kept for the run
    bool timedOut = false;
    // The context of every connection below: they all end with this frame.
    QObject scope;
    QObject::connect(raw, &QNetworkReply::redirected, &scope, [raw, &refused](const QUrl &target) {
        if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
            Q_EMIT raw->redirectAllowed();
        } else {
            refused = true;
            raw->abort();
        }
    });
    const auto tooLarge = [raw, &refused](qint64 size) {
        if (size > kMaxBytes) {
            refused = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &scope, [raw, tooLarge] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            tooLarge(length.toLongLong());
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &scope, [tooLarge](qint64 received, qint64) {
        tooLarge(received);
    });

    // As in the API client: one timer until the request is out, one for each pause in the answer.
    QTimer connectTimer;
    QTimer receiveTimer;
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, &scope, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, &scope, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    // And the whole answer within the API client's limit, however it trickles in.
    QTimer answerTimer;
    answerTimer.setSingleShot(true);
    QObject::connect(&answerTimer, &QTimer::timeout, &scope, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::requestSent, &scope, [&] {
        connectTimer.stop();
        receiveTimer.start(_receiveTimeout);
        answerTimer.start(_receiveTimeout * HttpClient::kAnswerTimeouts);
    });
    const auto restartReceive = [&receiveTimer, this] {
        if (receiveTimer.isActive())
            receiveTimer.start(_receiveTimeout);
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &scope, restartReceive);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &scope, restartReceive);
    connectTimer.start(_connectTimeout);

    QPointer<ImageLoader> self(this);
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    connectTimer.stop();
    receiveTimer.stop();
    answerTimer.stop();
    QObject::disconnect(raw, nullptr, &scope, nullptr);

    std::optional<QByteArray> result;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!refused && !timedOut && raw->error() == QNetworkReply::NoError && status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299) {
            result = raw->readAll();
            // A body that grew past the limit after the last progress report, or one cut short
            // that Qt took for whole.
            if (result->size() > kMaxBytes || bodyCutShort(*raw, result->size()))
                result.reset();
        }
        refused = true;  // a real answer: kept, whatever it was
    } else if (!timedOut && status.isValid()) {
        refused = true;  // the server answered with an error status
    }
    if (self && refused)
        _done.insert(url, result);
    co_return result;
}
