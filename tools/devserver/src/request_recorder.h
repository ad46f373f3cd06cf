#pragma once

// Appends one JSON line per received request, so tests can check what a client
// sent: {"method", "path" (as sent, still percent-encoded), "query" (raw text
// after "?", "" when none), "headers" (as sent), "body" (JSON when it parses,
// the raw text otherwise, null when empty)}.

#include <httplib.h>

#include <fstream>
#include <mutex>
#include <string>

namespace devserver {

class RequestRecorder
{
public:
    explicit RequestRecorder(const std::string &path);

    bool isOpen() const { return m_out.is_open(); }
    void record(const httplib::Request &req);

private:
    std::mutex m_mutex;
    std::ofstream m_out;
};

} // namespace devserver
