// The floor any client of this design stands on: a bare Qt Widgets window that also reads the six
// secure-store entries the client reads at start through QtKeychain, all asked at once, and paints
// the light theme's page background only when every read has answered. Until then it paints
// black, so a poller sees the frame that follows the reads.
//
//   merovane-bench-floor                  the window (scripts/bench watches it with the X poller)
//   merovane-bench-floor reads ROUNDS KEY AT_ONCE
//                                         after one uncounted round that opens the store's
//                                         connection, ROUNDS rounds of AT_ONCE reads of KEY asked at
//                                         once; prints "rounds=N total_ms=T per_round_ms=R"
//
// Links nothing of the client: the service name and the keys are written out here.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const QString service = QStringLiteral("MerovaneCRM");

// Asks `count` reads of `key` at once; `done` runs when the last has answered.
void readAtOnce(const QStringList &keys, std::function<void()> done)
{
    auto *left = new int(int(keys.size()));
    for (const QString &key : keys) {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, job, [left, done](QKeychain::Job *) {
            if (--*left == 0) {
                delete left;
                done();
            }
        });
        job->start();
    }
}

class FloorWindow : public QWidget {
public:
    bool answered = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // AppPalette::light().background once every read has answered.
        QPainter(this).fillRect(rect(), answered ? QColor(0xF7, 0xF8, 0xFC) : QColor(Qt::black));
    }
};

int runWindow(QApplication &application)
{
    FloorWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(1080, 760);
    readAtOnce({QStringLiteral("device_id"), QStringLiteral("locale_code"), QStringLiteral("theme_mode"),
                QStringLiteral("access_token"), QStringLiteral("auth_user"), QStringLiteral("avatar_image")},
               [&window] {
                   window.answered = true;
                   window.update();
               });
    window.show();
    return application.exec();
}

int runReads(int rounds, const QString &key, int atOnce)
{
    QStringList keys;
    for (int i = 0; i < atOnce; ++i)
        keys.append(key);
    QElapsedTimer clock;
    int left = rounds;
    std::function<void()> next = [&] {
        if (left-- == 0) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            std::printf("rounds=%d total_ms=%.2f per_round_ms=%.3f\n", rounds, ms, ms / rounds);
            std::fflush(stdout);
            QCoreApplication::quit();
            return;
        }
        readAtOnce(keys, next);
    };
    // The first round opens the connection to the store, as the client's start has done.
    readAtOnce(keys, [&] {
        clock.start();
        next();
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc == 1)
        return runWindow(application);
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("reads") && std::atoi(argv[2]) > 0
        && std::atoi(argv[4]) > 0)
        return runReads(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: merovane-bench-floor [reads ROUNDS KEY AT_ONCE]\n");
    return 2;
}
