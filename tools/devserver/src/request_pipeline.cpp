#include "request_pipeline.h"

#include "http_helpers.h"

namespace devserver {

namespace {

// Far beyond any client time-out; shutdown() ends it early.
constexpr auto kHangDuration = std::chrono::hours(24);

constexpr const char *kErrorPage =
    "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
    "<body><h1>Internal Server Error</h1><p>The server encountered an unexpected condition.</p></body></html>\n";

constexpr const char *kBrokenJson = "{\"detail\": \"the answer breaks off here";

// httplib reads a body up to the peer closing the connection when a request
// declares neither a length nor chunked framing, so a body-less POST (as some
// HTTP clients send it) would stall until the read time-out and get a 400.
// Such a request has no body; the reader is used only when one is announced.
httplib::Server::HandlerWithContentReader readingBody(httplib::Server::Handler next)
{
    return [next = std::move(next)](const httplib::Request &req, httplib::Response &res,
                                    const httplib::ContentReader &reader) {
        httplib::Request full = req;
        const bool announced = req.has_header("Content-Length")
            || req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        if (announced) {
            const bool complete = reader([&full](const char *data, std::size_t length) {
                full.body.append(data, length);
                return true;
            });
            if (!complete) {
                if (res.status < 400)
                    res.status = 400; // httplib has set 413 when the body was too large
                return;
            }
        }
        next(full, res);
    };
}

} // namespace

RequestPipeline::RequestPipeline(int delayMs, FaultMode fault, RequestRecorder *recorder)
    : m_delayMs(delayMs)
    , m_fault(fault)
    , m_recorder(recorder)
{
}

httplib::Server::Handler RequestPipeline::wrap(httplib::Server::Handler handler)
{
    return [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (m_recorder)
            m_recorder->record(req);
        if (m_delayMs > 0 && !sleepFor(std::chrono::milliseconds(m_delayMs))) {
            sendDetail(res, 503, "A szerver leáll.");
            return;
        }
        switch (m_fault) {
        case FaultMode::None:
            handler(req, res);
            return;
        case FaultMode::Html500:
            res.status = 500;
            res.set_content(kErrorPage, "text/html; charset=utf-8");
            return;
        case FaultMode::MalformedJson:
            res.status = 200;
            res.set_content(kBrokenJson, "application/json");
            return;
        case FaultMode::Hang:
            sleepFor(kHangDuration);
            sendDetail(res, 503, "A szerver leáll.");
            return;
        }
    };
}

void RequestPipeline::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
    }
    m_wake.notify_all();
}

bool RequestPipeline::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_shutDown; });
}

RouteTable::RouteTable(httplib::Server &server, RequestPipeline &pipeline)
    : m_server(server)
    , m_pipeline(pipeline)
{
}

void RouteTable::get(const std::string &pattern, httplib::Server::Handler handler)
{
    m_server.Get(pattern, m_pipeline.wrap(std::move(handler)));
}

void RouteTable::post(const std::string &pattern, httplib::Server::Handler handler)
{
    m_server.Post(pattern, readingBody(m_pipeline.wrap(std::move(handler))));
}

void RouteTable::patch(const std::string &pattern, httplib::Server::Handler handler)
{
    m_server.Patch(pattern, readingBody(m_pipeline.wrap(std::move(handler))));
}

void RouteTable::del(const std::string &pattern, httplib::Server::Handler handler)
{
    m_server.Delete(pattern, readingBody(m_pipeline.wrap(std::move(handler))));
}

void RouteTable::addFallbacks()
{
    // [\s\S] also matches a decoded line break, which "." would not.
    const std::string anyPath = R"([\s\S]*)";
    const auto notFound = [](const httplib::Request &, httplib::Response &res) {
        sendDetail(res, 404, "Nem található.");
    };
    m_server.Get(anyPath, m_pipeline.wrap(notFound));
    m_server.Post(anyPath, readingBody(m_pipeline.wrap(notFound)));
    m_server.Put(anyPath, readingBody(m_pipeline.wrap(notFound)));
    m_server.Patch(anyPath, readingBody(m_pipeline.wrap(notFound)));
    m_server.Delete(anyPath, readingBody(m_pipeline.wrap(notFound)));
    m_server.Options(anyPath, m_pipeline.wrap(notFound));
}

} // namespace devserver
