// One running client per user: the lock, the local socket, stale leftovers of a crash.

#include "single_instance.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Every test works in its own temporary folder, so the lock and socket of one test never meet
// those of the next. The first instance lives on the test's thread; a start that has to reach it
// runs in a second thread, because both sides must make progress at once.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    // Replaced before each test by init(). The new folder is created before the old one is
    // deleted, so the two paths differ.
    std::unique_ptr<QTemporaryDir> folder;

    // A later start in another thread: the first one's event loop must keep running on this one.
    static bool activateFromAnotherStart(const QString &path, SingleInstance::Claim *claim)
    {
        bool confirmed = false;
        // The lambda works on this function's locals by reference, which holds because the
        // function does not return before the thread has ended. The later instance is built and
        // destroyed inside the thread, so it belongs to that thread and not to the test's.
        std::unique_ptr<QThread> start(QThread::create([&] {
            SingleInstance later(path);
            *claim = later.claim();
            if (*claim == SingleInstance::Claim::alreadyRunning)
                confirmed = later.activateRunning(std::chrono::seconds(10));
        }));
        start->start();
        // activateRunning() gives up after its time-out, so this ends.
        while (!start->isFinished())
            QTest::qWait(10);
        // Joins the thread, so the claim and the confirmation are read after their last write and
        // the QThread is not destroyed while running.
        start->wait();
        return confirmed;
    }

private Q_SLOTS:
    void init() { folder = std::make_unique<QTemporaryDir>(); }

    void theFirstStartClaimsAndALaterOneRaisesIt()
    {
        SingleInstance first(folder->path());
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        // Starts with the value that would fail the comparison below, so passing it proves that
        // the thread wrote its own result.
        SingleInstance::Claim later = SingleInstance::Claim::first;
        QVERIFY(activateFromAnotherStart(folder->path(), &later));
        QCOMPARE(later, SingleInstance::Claim::alreadyRunning);
        QCOMPARE(activations.size(), 1);
    }

    void theSocketIsTheUsersOnly()
    {
        SingleInstance first(folder->path());
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        const QFile::Permissions permissions = QFile::permissions(first.socketPath());
        QVERIFY(permissions & QFile::WriteOwner);
        // On Linux, connecting to a socket file needs write permission on it, so these bits decide
        // which users can reach the first instance.
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    }

    void leftoversOfACrashDoNotBlock()
    {
        // Never claims anything; it only tells which lock and socket paths belong to this folder.
        SingleInstance probe(folder->path());
        // A lock file whose process is gone...
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted(10000));
        const qint64 pid = gone.processId();  // 0 once it is known to have finished
        QVERIFY(gone.waitForFinished(10000));
        QFile lock(probe.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, program name and an empty host line, each ended by a newline: the start of a
        // QLockFile's content.
        lock.write(QByteArray::number(pid) + "\ntrue\n\n");
        lock.close();
        // ...and its socket file, bound but no longer listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(probe.socketPath());
        // sun_path is a fixed array: qstrncpy() stops at its size and terminates the string. A
        // path that had been cut would make the existence check below fail.
        qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        // Closing the descriptor does not remove the file that bind() made, which is exactly what
        // a crash leaves behind.
        QVERIFY(QFile::exists(probe.socketPath()));

        SingleInstance next(folder->path());
        QCOMPARE(next.claim(), SingleInstance::Claim::first);
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        SingleInstance::Claim later = SingleInstance::Claim::first;
        // Taking over the lock is not enough: the answer shows that the new instance also listens
        // at the path the old socket file occupied.
        QVERIFY(activateFromAnotherStart(folder->path(), &later));
        QCOMPARE(activations.size(), 1);
    }

    void theLockIsFreeAgainAfterTheFirstEnds()
    {
        {
            SingleInstance first(folder->path());
            QCOMPARE(first.claim(), SingleInstance::Claim::first);
        }
        // The inner scope has run the destructor by now, and the socket file must have gone with
        // it. The name is spelled out because no instance is left to ask.
        QVERIFY(!QFile::exists(folder->filePath(QStringLiteral("MerovaneCRM.socket"))));
        SingleInstance next(folder->path());
        QCOMPARE(next.claim(), SingleInstance::Claim::first);
    }

    void aRunningProcessThatDoesNotAnswerIsReported()
    {
        // Holds the lock but never listens (hung at start).
        QLockFile hung(SingleInstance(folder->path()).lockPath());
        QVERIFY(hung.tryLock(0));
        SingleInstance later(folder->path());
        QCOMPARE(later.claim(), SingleInstance::Claim::alreadyRunning);
        // The two results are separate: the claim says that the lock is held, and false here says
        // that nobody confirmed within 300 ms.
        QVERIFY(!later.activateRunning(std::chrono::milliseconds(300)));
    }

    void strangersOnTheSocketRaiseNothing()
    {
        SingleInstance first(folder->path());
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QLocalSocket stranger;
        stranger.connectToServer(first.socketPath());
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(QByteArray(100, 'x'));
        stranger.flush();
        // The stranger never closes the connection itself, so this state can only come from the
        // other end. Waiting for it runs the event loop in which the first instance handles the
        // bytes; the count below would mean little before that.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.size(), 0);
    }

    void noRuntimeFolderMeansUnguarded()
    {
        // Braces, because with parentheses this line would declare a function.
        SingleInstance nowhere{QString()};
        QCOMPARE(nowhere.claim(), SingleInstance::Claim::unavailable);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
