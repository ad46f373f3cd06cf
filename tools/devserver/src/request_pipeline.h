#pragma once

// What happens to every request before its handler: recording, the optional
// delay and the injected fault. RouteTable registers handlers through it.

#include "options.h"
#include "request_recorder.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace devserver {

class RequestPipeline
{
public:
    // `recorder` may be null; it must outlive the pipeline.
    RequestPipeline(int delayMs, FaultMode fault, RequestRecorder *recorder);

    httplib::Server::Handler wrap(httplib::Server::Handler handler);

    // Wakes every delayed or hanging handler so the server can stop.
    void shutdown();

private:
    // Sleeps up to `duration`; returns false when woken by shutdown().
    bool sleepFor(std::chrono::milliseconds duration);

    int m_delayMs;
    FaultMode m_fault;
    RequestRecorder *m_recorder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_shutDown = false;
};

class RouteTable
{
public:
    RouteTable(httplib::Server &server, RequestPipeline &pipeline);

    // Patterns are httplib regular expressions over the decoded path.
    void get(const std::string &pattern, httplib::Server::Handler handler);
    void post(const std::string &pattern, httplib::Server::Handler handler);
    void patch(const std::string &pattern, httplib::Server::Handler handler);
    void del(const std::string &pattern, httplib::Server::Handler handler);

    // Registered last: unknown paths still pass the pipeline and get a JSON 404.
    void addFallbacks();

private:
    httplib::Server &m_server;
    RequestPipeline &m_pipeline;
};

} // namespace devserver
