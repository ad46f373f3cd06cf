#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The development API server (tools/devserver) as a child process on a free loopback port,
// recording every request it receives. Stopped by stop() or at destruction.
class DevServerProcess {
public:
    // `options` are passed on, e.g. {"--token-ttl", "0"} or {"--fault", "hang"}.
    explicit DevServerProcess(QStringList options = {});
    ~DevServerProcess();

    DevServerProcess(const DevServerProcess &) = delete;
    DevServerProcess &operator=(const DevServerProcess &) = delete;

    static QString binaryPath();

    // Starts the server and waits for its "listening on" line; false (with `error` set) when the
    // binary is missing or does not come up.
    bool start();
    void stop();
    bool isRunning() const;

    quint16 port() const { return _port; }
    // "http://127.0.0.1:<port>", or https with --tls-cert.
    QString origin() const;
    QString error() const { return _error; }
    // What the server wrote to its log (stderr) so far; for failure messages.
    QString log() const;

    // The requests recorded since the last forgetRecords(), oldest first.
    QList<Json> records() const;
    void forgetRecords();

private:
    QList<Json> allRecords() const;

    QStringList _options;
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    quint16 _port = 0;
    qsizetype _forgotten = 0;
    QString _error;
};
