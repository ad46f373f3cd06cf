#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the event loop, so that a request to end the
// program takes the same road as closing the window (window state saved, exit code 0). The
// handler only writes a byte to a socket pair; everything else runs on the event loop. One
// instance per process; on platforms without POSIX signals it never fires.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *_notifier = nullptr;
};
