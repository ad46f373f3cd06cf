#pragma once

#include <QProcess>

// Ends a helper process a test started (a server, a service): asks it to terminate, and kills it
// when it has not ended within 5 s.
inline void endChildProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
