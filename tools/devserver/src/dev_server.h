#pragma once

// The development API server: the stores, the routes and the listening socket.
// Bound to 127.0.0.1 only; never reachable from another machine.

#include "options.h"
#include "request_pipeline.h"
#include "request_recorder.h"
#include "server_context.h"

#include <httplib.h>

#include <memory>
#include <string>

namespace devserver {

class DevServer
{
public:
    // Seeds the demo account. Check error() before bind().
    explicit DevServer(const Options &options);
    ~DevServer();

    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Set when the TLS files or the record file could not be used.
    const std::string &error() const { return m_error; }

    // Binds 127.0.0.1 on the configured port (0: any free one). False on failure.
    bool bind();
    int port() const { return m_port; }
    std::string origin() const;

    // Serves until stop(); call after a successful bind(). The caller joins the
    // serving thread before destroying the server.
    void serve();
    bool running() const;
    // Safe from any thread; wakes delayed and hanging requests too.
    void stop();

private:
    void addRoutes();

    Options m_options;
    std::string m_error;
    std::unique_ptr<RequestRecorder> m_recorder;
    std::unique_ptr<httplib::Server> m_server;
    ServerContext m_context;
    RequestPipeline m_pipeline;
    int m_port = 0;
};

} // namespace devserver
