#include "routes.h"

#include "http_helpers.h"

namespace devserver {

void addIpEchoRoutes(RouteTable &routes)
{
    // Loopback only, so the caller's address is always a local one.
    routes.get("/ip/json", [](const httplib::Request &req, httplib::Response &res) {
        if (req.get_param_value("format") == "json")
            return sendJson(res, 200, {{"ip", req.remote_addr}});
        sendText(res, 200, req.remote_addr);
    });
    routes.get("/ip/text", [](const httplib::Request &req, httplib::Response &res) {
        sendText(res, 200, req.remote_addr + "\n");
    });
}

} // namespace devserver
