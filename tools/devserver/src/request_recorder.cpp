/*
 * Turns each request into a single JSON line and appends it to a file opened once, in append mode,
 * so earlier runs' lines are kept. The line is put together without the lock, which covers only
 * the write.
 */
#include "request_recorder.h"

#include "http_helpers.h"

#include <set>

namespace devserver {

namespace {

// httplib adds these to every request; the client never sent them.
bool isAddedByServer(const std::string &name)
{
    static const std::set<std::string> added = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
    return added.contains(name);
}

} // namespace

RequestRecorder::RequestRecorder(const std::string &path)
    : m_out(path, std::ios::app | std::ios::binary)
{
}

void RequestRecorder::record(const httplib::Request &req)
{
    // Without a "?" this is npos, and substr(0, npos) below then gives the whole target as the
    // path.
    const auto questionMark = req.target.find('?');
    json headers = json::object();
    for (const auto &[name, value] : req.headers) {
        if (isAddedByServer(name))
            continue;
        // A repeated header keeps every value, joined as HTTP would fold them.
        if (headers.contains(name))
            headers[name] = headers[name].get<std::string>() + ", " + value;
        else
            headers[name] = value;
    }

    json body = nullptr;
    if (!req.body.empty()) {
        body = parseJson(req.body);
        // A body that is not JSON is kept as a string, so a form post "a=1" is recorded as "a=1".
        if (body.is_discarded())
            body = req.body;
    }

    const json line = {
        {"method", req.method},
        {"path", req.target.substr(0, questionMark)},
        {"query", questionMark == std::string::npos ? std::string() : req.target.substr(questionMark + 1)},
        {"headers", headers},
        {"body", body},
    };
    const std::string text = jsonText(line) + "\n";
    // Keeps lines of parallel requests whole; the flush lets a reader see the line while the
    // server still runs.
    std::lock_guard lock(m_mutex);
    m_out << text;
    m_out.flush();
}

} // namespace devserver
