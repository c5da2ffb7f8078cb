// HTTP GET for the CDDB library, through the program's one client: plain http only, no redirects, and
// cut short when the library stops. A longer answer than asked for is cut and kept (the caller decides).
#pragma once

#include "common/http_client.h"
#include "net_limits.h"

#include <string>

namespace quenby {

// error is set unless a whole 200 answer (perhaps cut) arrived.
vlr::http::Reply httpGet(const std::string& url, size_t maxBytes, const NetLimits& limits = {});

inline bool answered(const vlr::http::Reply& reply)
{
    return reply.transferred && reply.status == 200;
}

// "host" or "host:port" with a plain host name or IPv4 address: nothing that could change the URL.
bool isHostText(const std::string& host);

std::string userAgent();

} // namespace quenby
