/*
 * Carries Unix termination signals into the event loop through a socket pair kept at file level,
 * where a plain handler function can reach it. The handler writes to end 0; the notifier watches
 * end 1 and emits the Qt signal. Handlers are installed last and removed first, so they are in
 * place only while both ends are open.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int)
{
    const char byte = 1;
    // Async-signal-safe; a full pipe means a request is already pending.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}
} // namespace
#endif

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // Flags set one by one: macOS has no SOCK_CLOEXEC or SOCK_NONBLOCK.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    for (const int fd : signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    _notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Drains the socket, so signals that arrived together give one emission. The read end is
        // non-blocking, which lets the loop end once it is empty.
        while (::read(signalPipe[1], buffer, sizeof(buffer)) > 0) {
        }
        Q_EMIT terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    // No notifier means the socket pair could not be made and no handler was installed.
    if (!_notifier)
        return;
    for (const int signal : handledSignals)
        ::signal(signal, SIG_DFL);
    delete _notifier;
    _notifier = nullptr;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
#endif
}
