#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

// One running client per user, so that two never race on the same secure-store entries. The
// first start holds a lock file in the user's runtime folder and listens on a local socket beside
// it (readable and writable by the user only); a later start finds the lock taken, asks the first
// one through the socket to bring its window to the front, and ends. The lock of a process that
// died is stale and taken over, and its socket file is replaced, so a crash never blocks a start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,        // this process is the one: it listens for later starts
        alreadyRunning,  // another process of this user holds the lock
        unavailable,  // no lock could be made (no runtime folder): run without the guard
    };

    // `folder` is the user's runtime folder (runtimeFolder()); `name` names the lock and socket.
    explicit SingleInstance(QString folder, QString name = QStringLiteral("MerovaneCRM"));
    ~SingleInstance() override;

    static QString runtimeFolder();

    Claim claim();
    // In a start that found the lock taken: asks the running process to come to the front. True
    // when it confirmed within `timeout`.
    bool activateRunning(std::chrono::milliseconds timeout);

    QString socketPath() const;
    QString lockPath() const;

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    void onNewConnection();

    QString _folder;
    QString _name;
    QLockFile _lock;
    QLocalServer *_server = nullptr;
};
