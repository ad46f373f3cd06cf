#pragma once

#include "core/network/transfer_guard.h"
#include "core/state/provider.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
struct PendingImage;

// Fetches pictures from addresses outside the API (a user's avatarUrl) with plain requests: its
// own QNetworkAccessManager, never the API client, so no bearer token, no device headers and no
// cookies go with them. The API client's time-outs apply (see transfer_guard.h).
//
// Only http and https addresses are fetched, and a redirect is followed only to an https address
// (at most kMaxRedirects of them). A body larger than kMaxBytes is refused while it arrives. An
// outcome of the server (the bytes, or a refusal such as 404 or an oversized body) is kept for the
// run per address, so every avatar of the same address costs one request; a transport failure
// (time-out, no connection) is not kept, so a later view tries again. Requests for an address
// already on the way share it.
//
// Everything runs on the GUI thread. A loader must outlive the requests it runs (it is a registry
// entry, kept for the program's life).
class ImageLoader : public QObject {
    Q_OBJECT
public:
    // Large enough for any avatar a server sends (a 1000 x 1000 photo is a few hundred KB), small
    // enough that a wrong address cannot fill the memory.
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    ImageLoader();
    ImageLoader(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);
    ~ImageLoader() override;

    // The body at `url`, or nothing when it cannot be had (refused address, failure, too large).
    // Never throws; whether the bytes are a picture is the caller's to decide.
    QCoro::Task<std::optional<QByteArray>> load(QString url);

    // Requests that went to the network so far (each shared or cached answer counts once).
    int requestCount() const { return _requests; }

Q_SIGNALS:
    // A fetch of `url` ended (how: see load()); the loads waiting for it pick the outcome up.
    void fetched(const QString &url);

private:
    QCoro::Task<std::optional<QByteArray>> fetch(QString url);

    QNetworkAccessManager *_network;
    TransferLimits _limits;
    QHash<QString, std::optional<QByteArray>> _done;
    QHash<QString, std::shared_ptr<PendingImage>> _pending;
    int _requests = 0;
};

extern const Provider<ImageLoader> imageLoaderProvider;
