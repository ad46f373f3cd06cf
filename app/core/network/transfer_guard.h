#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkReply;

// The limits one HTTP exchange runs under. Qt has one transfer time-out for the whole exchange;
// here the connect and the receive phase have one each, and the whole answer a third:
//  - connectTimeout: until the request has gone out;
//  - receiveTimeout: the longest pause in the answer (every piece that arrives restarts it);
//  - kAnswerTimeouts receive time-outs for the whole answer from the request going out, so a
//    server that sends a byte now and then cannot hold a request for ever;
//  - maxBodyBytes: the largest body kept.
struct TransferLimits {
    static constexpr int kAnswerTimeouts = 4;

    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds receiveTimeout{15000};
    // The API's answers are a few KB (a session list of a thousand devices stays under 1 MiB).
    qint64 maxBodyBytes = 4 * 1024 * 1024;
};

// Deletes a reply through the event loop once its user is done with it.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A reply run to its end by guardTransfer().
struct Transfer {
    enum class Ending {
        finished,        // Qt finished the reply: an answer, a transport error, or the caller's abort
        connectTimeout,  // the request did not go out in time
        receiveTimeout,  // the answer paused too long, or took too long as a whole
        tooLarge,        // the body (declared or received) passed maxBodyBytes
    };

    Ending ending = Ending::finished;
    ReplyPtr reply;   // finished; read its status, headers and error from it
    QByteArray body;  // the body, never more than maxBodyBytes; empty unless finished

    // Whether the body is cut short: the reply failed (an error status counts), or fewer bytes
    // came than the server declared. Meaningful for a finished reply.
    bool cutShort() const;
};

// Runs `reply` (taken over; freshly sent, nothing read yet) to its end under `limits`, reading the
// body as it arrives. Qt's network thread reads no further ahead than a small buffer, so an
// answer of any size costs at most maxBodyBytes and that buffer in memory (a body that arrived in
// several pieces twice that for a moment, when they are joined). A timed-out or oversized reply is
// aborted. The caller may abort the reply itself (a refused redirect, say):
// that ends the transfer as finished, with Qt's cancellation error.
//
// Runs on the reply's thread (the GUI thread). The reply's manager must outlive the transfer.
QCoro::Task<Transfer> guardTransfer(QNetworkReply *reply, TransferLimits limits);

// Whether a finished reply's body of `received` bytes is cut short: the connection failed, or
// fewer bytes came than the server declared. Qt's HTTP channel finishes a reply without an error
// when it sees the connection closed before it reads on, and then only the declared length tells.
// (Qt drops the length of a body it decompresses; a coded body's length is not comparable anyway.)
bool bodyCutShort(const QNetworkReply &reply, qint64 received);
