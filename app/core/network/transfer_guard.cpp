#include "core/network/transfer_guard.h"

#include <QByteArrayList>
#include <QNetworkReply>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

namespace {

// What Qt's network thread may hold for us before we read it: it stops reading from the
// connection until we do. Small against any cap, large enough that a body of a few KB (every
// API answer) arrives in one piece.
constexpr qint64 kReadBufferBytes = 64 * 1024;

} // namespace

void ReplyDeleter::operator()(QNetworkReply *reply) const
{
    if (reply)
        reply->deleteLater();
}

bool bodyCutShort(const QNetworkReply &reply, qint64 received)
{
    if (reply.error() != QNetworkReply::NoError)
        return true;
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    return declared.isValid() && received < declared.toLongLong() && !reply.hasRawHeader("Content-Encoding");
}

bool Transfer::cutShort() const
{
    return bodyCutShort(*reply, body.size());
}

QCoro::Task<Transfer> guardTransfer(QNetworkReply *reply, TransferLimits limits)
{
    Transfer transfer;
    transfer.reply.reset(reply);
    // Qt passes the size on to its network thread only once it has started the request, which it
    // does from the event loop (a request with a body after buffering it): a call before that is
    // kept by the reply but never reaches the thread, which then reads ahead without bound. The
    // queued call runs after Qt's start; without it the cap bounds nothing.
    reply->setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);

    // The first reason to stop is the one reported.
    const auto stop = [&transfer, reply](Transfer::Ending why) {
        if (transfer.ending == Transfer::Ending::finished)
            transfer.ending = why;
        reply->abort();
    };
    const auto checkSize = [&stop, &limits](qint64 size) {
        if (size > limits.maxBodyBytes)
            stop(Transfer::Ending::tooLarge);
    };

    // The context of every connection below: they all end with this frame.
    QObject scope;
    QTimer connectTimer;
    QTimer receiveTimer;
    QTimer answerTimer;
    for (QTimer *timer : {&connectTimer, &receiveTimer, &answerTimer}) {
        timer->setSingleShot(true);
        timer->callOnTimeout(&scope, [&stop, timer, &connectTimer] {
            stop(timer == &connectTimer ? Transfer::Ending::connectTimeout : Transfer::Ending::receiveTimeout);
        });
    }
    QObject::connect(reply, &QNetworkReply::requestSent, &scope, [&] {
        connectTimer.stop();
        receiveTimer.start(limits.receiveTimeout);
        answerTimer.start(limits.receiveTimeout * TransferLimits::kAnswerTimeouts);
    });
    const auto arrived = [&receiveTimer, &limits] {
        if (receiveTimer.isActive())
            receiveTimer.start(limits.receiveTimeout);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, [&, reply] {
        arrived();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    // What arrived is taken over at once as it is, unless it would pass the cap. The pieces are
    // joined once at the end: a body grown piece by piece is copied each time it outgrows its
    // place, and the old places stay resident.
    QByteArrayList pieces;
    qint64 received = 0;
    const auto takeArrived = [&, reply] {
        if (received + reply->bytesAvailable() > limits.maxBodyBytes) {
            stop(Transfer::Ending::tooLarge);
            return;
        }
        QByteArray piece = reply->readAll();
        received += piece.size();
        if (!piece.isEmpty())
            pieces.append(std::move(piece));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &scope, [&] {
        if (transfer.ending != Transfer::Ending::finished)
            return;  // stopped: the reply is closed
        arrived();
        takeArrived();
    });
    connectTimer.start(limits.connectTimeout);

    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    QObject::disconnect(reply, nullptr, &scope, nullptr);

    // What arrived with the end (an aborted reply is closed: nothing to read).
    if (transfer.ending == Transfer::Ending::finished && reply->isOpen())
        takeArrived();
    if (transfer.ending == Transfer::Ending::finished)
        transfer.body = pieces.size() == 1 ? pieces.constFirst() : pieces.join();
    co_return std::move(transfer);
}
