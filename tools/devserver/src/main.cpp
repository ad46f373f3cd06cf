// merovane-devserver: the development API server. See --help.

#include "demo_account.h"
#include "dev_server.h"
#include "log.h"
#include "options.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace devserver;

namespace {

// The spellings match those parseFault() accepts, so the log shows a mode as it is typed.
const char *faultName(FaultMode mode)
{
    switch (mode) {
    case FaultMode::Html500:
        return "html500";
    case FaultMode::MalformedJson:
        return "malformed-json";
    case FaultMode::Hang:
        return "hang";
    case FaultMode::None:
        break;
    }
    return "none";
}

// SIGINT and SIGTERM are blocked in every thread and taken here, so stopping
// runs as ordinary code instead of inside a signal handler.
void stopOnSignal(DevServer &server, sigset_t signals)
{
    // The signal set is copied because the parameter is gone once this function returns, while the
    // server is only referenced. Detaching lets main return even if serve() ends with no signal
    // received.
    std::thread([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        logLine("stopping (signal " + std::to_string(received) + ")");
        server.stop();
    }).detach();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = argc > 0 ? argv[0] : "merovane-devserver";
    const OptionsResult parsed = parseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << program << ": " << parsed.error << "\n\n" << usageText(program);
        return 2;
    }
    const Options &options = parsed.options;
    if (options.showHelp) {
        std::cout << usageText(program);
        return 0;
    }

    // By default, a write to a connection the peer has closed would end the whole process;
    // ignored, the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so it must be set before any are started. A thread with
    // SIGTERM unblocked could receive it and end the process by the default action, bypassing
    // sigwait().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DevServer server(options);
    if (!server.bind()) {
        std::cerr << program << ": " << server.error() << "\n";
        return 1;
    }
    stopOnSignal(server, signals);

    logLine(std::string("demo account: ") + kDemoEmail + " / " + kDemoPassword + " (" + kDemoFullName + ")");
    logLine("serving " + server.origin() + "; IP echo: " + server.origin() + "/ip/json?format=json and "
            + server.origin() + "/ip/text");
    if (options.fault != FaultMode::None)
        logLine(std::string("fault injection: ") + faultName(options.fault));
    if (options.delayMs > 0)
        logLine("every answer delayed by " + std::to_string(options.delayMs) + " ms");
    if (!options.recordFile.empty())
        logLine("recording requests to " + options.recordFile);

    // Printed only after bind() has succeeded, when port 0 has become a real port. std::endl
    // flushes, so a program reading through a pipe sees the line at once.
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    server.serve();
    logLine("stopped");
    return 0;
}
