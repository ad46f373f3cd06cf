/*
 * Assembles the development server on httplib and runs it on the loopback interface. The
 * constructor builds the plain or TLS server, seeds the demo account with its sessions, sets the
 * connection limits and registers the routes; unusable TLS or record files are reported through
 * m_error. bind() refuses to go on while an error is set, then fixes the port and hands the origin
 * to the context the routes share. serve() blocks in httplib's accept loop until stop() is called,
 * possibly from another thread.
 */
#include "dev_server.h"

#include "clock.h"
#include "demo_account.h"
#include "http_helpers.h"
#include "log.h"
#include "routes.h"

namespace devserver {

namespace {

constexpr std::size_t kMaxBodyBytes = 1 << 20;
// Generous, so a few hanging or delayed requests don't starve the rest.
constexpr std::size_t kWorkerThreads = 16;

std::unique_ptr<httplib::Server> makeServer(const Options &options, std::string &error)
{
    if (!options.usesTls())
        return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
    // An invalid server is still returned, so the constructor has an object to configure; bind()
    // later stops on the error.
    if (!server->is_valid())
        error = "cannot use the TLS certificate " + options.tlsCertFile + " with the key " + options.tlsKeyFile;
    return server;
}

} // namespace

// Members are initialised in the order the class declares them: m_error has to exist before
// makeServer() may write to it, and m_recorder before the pipeline takes its raw pointer.
DevServer::DevServer(const Options &options)
    : m_options(options)
    , m_recorder(options.recordFile.empty() ? nullptr : std::make_unique<RequestRecorder>(options.recordFile))
    , m_server(makeServer(options, m_error))
    , m_context(options.tokenSecret, options.tokenLifetimeSeconds,
                options.clock ? options.clock : std::make_shared<SystemClock>(options.clockOffsetSeconds))
    , m_pipeline(options.delayMs, options.fault, m_recorder.get())
{
    // The first failure is kept: a TLS error from makeServer() is not overwritten.
    if (m_recorder && !m_recorder->isOpen() && m_error.empty())
        m_error = "cannot open the record file " + options.recordFile;

    const std::int64_t started = m_context.now();
    if (const auto demo = m_context.accounts.create(kDemoEmail, kDemoFullName, hashPassword(kDemoPassword), started)) {
        m_context.accounts.markEmailVerified(demo->id);
        for (const DemoSession &seed : kDemoSessions) {
            Session session;
            session.accountId = demo->id;
            session.device = seed.device;
            session.platform = seed.platform;
            session.ipAddress = seed.ipAddress;
            session.appVersion = "1.0.0+1";
            // Both times lie before the start: the phone's 5 * 60 puts it 300 seconds back.
            session.createdAt = started - seed.secondsAgo;
            session.lastSeen = started - seed.secondsAgo;
            m_context.sessions.create(session);
        }
    }

    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    m_server->set_payload_max_length(kMaxBodyBytes);
    // Answers leave at once (no Nagle wait for the client's delayed ACK: 40 ms a request), and a
    // kept-alive connection serves more than httplib's default of five requests.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(1000);
    // httplib's default adds SO_REUSEPORT, which lets a second server share the
    // port silently; a busy port must fail instead.
    m_server->set_socket_options([](socket_t sock) {
        // Lets a restarted server bind the port while old connections linger in TIME_WAIT.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_server->set_logger([](const httplib::Request &req, const httplib::Response &res) {
        // The path only: queries of the mailed links carry their one-time tokens.
        logLine(req.method + " " + req.path + " -> " + std::to_string(res.status));
    });
    m_server->set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr) {
        logLine("unexpected error while answering " + req.method + " " + req.path);
        // The client gets a fixed text; the exception's own message stays out of the answer.
        sendDetail(res, 500, "Belső szerverhiba.");
    });
    addRoutes();
}

DevServer::~DevServer()
{
    stop();
}

void DevServer::addRoutes()
{
    RouteTable routes(*m_server, m_pipeline);
    addAuthRoutes(routes, m_context);
    addAccountRoutes(routes, m_context);
    addTwoFactorRoutes(routes, m_context);
    addSessionRoutes(routes, m_context);
    addIpEchoRoutes(routes);
    // httplib tries handlers in the order they were registered, so the fallbacks go last, where
    // they can't take requests meant for the routes above.
    routes.addFallbacks();
}

bool DevServer::bind()
{
    if (!m_error.empty())
        return false;
    if (m_options.port == 0) {
        // The system picks a free port; httplib returns its number, or a negative one on failure.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            m_error = "cannot bind 127.0.0.1 on any port";
    } else if (m_server->bind_to_port("127.0.0.1", m_options.port)) {
        m_port = m_options.port;
    } else {
        m_error = "cannot bind 127.0.0.1:" + std::to_string(m_options.port) + " (in use?)";
    }
    if (!m_error.empty())
        return false;
    // The origin contains the port, which is known only now if 0 was configured, and it has to be
    // set before serve() lets handlers run.
    m_context.origin = origin();
    return true;
}

std::string DevServer::origin() const
{
    return std::string(m_options.usesTls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void DevServer::serve()
{
    m_server->listen_after_bind();
}

bool DevServer::running() const
{
    return m_server->is_running();
}

void DevServer::stop()
{
    // Waiting requests are woken first: serve() returns only once the workers have finished, and a
    // sleeping one would hold it up.
    m_pipeline.shutdown();
    m_server->stop();
}

} // namespace devserver
