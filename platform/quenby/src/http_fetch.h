// HTTP GET through libcurl: plain http only, no redirects, no proxy unless VELLORA_HTTP_PROXY names
// one, bounded in time and size, and cut short when the library stops.
#pragma once

#include "net_limits.h"

#include <string>

namespace quenby {

struct HttpResult {
    bool ok = false; // a 200 answer arrived (perhaps cut)
    long status = 0;
    std::string body; // at most maxBytes
    bool cut = false; // the body was longer than maxBytes
    std::string error;
};

HttpResult httpGet(const std::string& url, size_t maxBytes, const NetLimits& limits = {});

// "host" or "host:port" with a plain host name or IPv4 address: nothing that could change the URL.
bool isHostText(const std::string& host);

std::string userAgent();

} // namespace quenby
