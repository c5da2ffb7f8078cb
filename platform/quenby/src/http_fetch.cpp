/*
 * Sends the library's HTTP GETs and checks host text before it is put into a URL. httpGet fills a
 * request with the client name and version as user agent, the caller's byte cap with cut bodies
 * kept, plain http only and the time limits. It wires in the library's stop flag and stop
 * descriptor and turns a status other than 200 into an error text. isHostText accepts a name of
 * letters, digits, dots and hyphens, optionally followed by a port.
 */
#include "http_fetch.h"

#include "cddb_protocol.h"
#include "library_state.h"

#include <cstdlib>

namespace quenby {

bool isHostText(const std::string& host)
{
    const size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    if (name.empty() || name.size() > 253
        || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
            != std::string::npos)
        return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = host.substr(colon + 1);
    // Checking for digits and at most five of them comes first, so atoi cannot overflow. "99999"
    // passes those checks but fails the range, because it is above 65535.
    return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos
        && std::atoi(port.c_str()) > 0 && std::atoi(port.c_str()) < 65536;
}

std::string userAgent()
{
    return std::string(kClientName) + "/" + kClientVersion;
}

vlr::http::Reply httpGet(const std::string& url, size_t maxBytes, const NetLimits& limits)
{
    vlr::http::Request request;
    request.url = url;
    request.userAgent = userAgent();
    request.maxBytes = maxBytes;
    request.keepCut = true;
    request.plainHttpOnly = true;
    request.connectTimeout = limits.connect;
    request.totalTimeout = limits.total;
    request.cancel = &stopRequested();
    request.stopFd = stopSignal();
    vlr::http::Reply reply = vlr::http::get(request);
    // A transfer that completed with a status other than 200 gets an error text, so answered() and
    // error agree.
    if (reply.transferred && reply.status != 200)
        reply.error = "HTTP status " + std::to_string(reply.status);
    return reply;
}

} // namespace quenby
