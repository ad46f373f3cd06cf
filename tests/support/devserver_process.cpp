/*
 * Runs the server binary as a child and follows it through its standard output and two files in a
 * temporary folder. start() learns the port from the output, while log() and the records are read
 * afresh from the files at each call. forgetRecords() leaves the record file alone and only moves
 * the index at which records() begins.
 */
#include "support/devserver_process.h"

#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

DevServerProcess::DevServerProcess(QStringList options) : _options(std::move(options)) {}

DevServerProcess::~DevServerProcess()
{
    // Gives the server the chance to end by itself; destroying a running QProcess would kill it.
    stop();
}

QString DevServerProcess::binaryPath()
{
    return QStringLiteral(MEROVANE_BINARY_DIR "/tools/devserver/merovane-devserver");
}

bool DevServerProcess::start()
{
    // A second start() ends the earlier process first, because its QProcess is replaced below.
    stop();
    _error.clear();
    if (!QFileInfo(binaryPath()).isExecutable()) {
        _error = QStringLiteral("no development server at ") + binaryPath();
        return false;
    }
    if (!_dir.isValid()) {
        _error = QStringLiteral("no temporary folder for the request record");
        return false;
    }

    _process = std::make_unique<QProcess>();
    _process->setProgram(binaryPath());
    _process->setStandardErrorFile(_dir.filePath(QStringLiteral("server.log")));
    // Port 0 leaves the choice of a free port to the system, so the real one has to be read from
    // the output.
    _process->setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--record"),
                                       _dir.filePath(QStringLiteral("requests.jsonl"))}
                           + _options);
    _process->start();
    if (!_process->waitForStarted(10000)) {
        _error = QStringLiteral("could not start ") + binaryPath() + QStringLiteral(": ") + _process->errorString();
        return false;
    }

    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    // One deadline covers all the reads together: after 9 s of other output, the next wait lasts 1
    // s at most. The loop also ends early when the process exits.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && _process->state() == QProcess::Running) {
        _process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += _process->readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            _port = quint16(match.captured(1).toUInt());
            return true;
        }
    }
    _error = QStringLiteral("the development server did not come up: ") + QString::fromUtf8(output) + log();
    stop();
    return false;
}

void DevServerProcess::stop()
{
    if (_process)
        endChildProcess(*_process);
}

bool DevServerProcess::isRunning() const
{
    return _process && _process->state() == QProcess::Running;
}

QString DevServerProcess::origin() const
{
    // The option is found only as a list element of its own, exactly as written here.
    const bool tls = _options.contains(QStringLiteral("--tls-cert"));
    return (tls ? QStringLiteral("https") : QStringLiteral("http")) + QStringLiteral("://127.0.0.1:")
           + QString::number(_port);
}

QString DevServerProcess::log() const
{
    QFile file(_dir.filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QList<Json> DevServerProcess::allRecords() const
{
    QList<Json> records;
    QFile file(_dir.filePath(QStringLiteral("requests.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // A line that does not parse, for example one written only in part so far, is left out.
        if (auto record = json::parse(line))
            records.append(*record);
    }
    return records;
}

QList<Json> DevServerProcess::records() const
{
    // With five records and `_forgotten` at 3, this gives the last two.
    return allRecords().mid(_forgotten);
}

void DevServerProcess::forgetRecords()
{
    _forgotten = allRecords().size();
}
