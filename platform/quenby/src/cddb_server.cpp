/*
 * Reads the CDDB server from the option store and hands lookups to the HTTP or CDDBP client.
 * configuredServer checks host and port before any connection is tried. protocolFor picks the
 * transport, and an environment variable can override its port rule.
 */
#include "cddb_server.h"

#include "cddb_http_client.h"
#include "cddbp_client.h"
#include "diagnostics.h"
#include "http_fetch.h"
#include "ostrel.h"

#include <cstdlib>
#include <cstring>

namespace quenby {

Protocol protocolFor(int port)
{
    if (const char* forced = std::getenv("VELLORA_CDDB_PROTOCOL"); forced && *forced) {
        if (!std::strcmp(forced, "http"))
            return Protocol::Http;
        if (!std::strcmp(forced, "cddbp"))
            return Protocol::Cddbp;
        warn("VELLORA_CDDB_PROTOCOL=%s: neither http nor cddbp, ignored", forced);
    }
    return port == 80 ? Protocol::Http : Protocol::Cddbp;
}

std::optional<CddbServer> configuredServer()
{
    CddbServer server;
    // Get_Str's text holds only until this thread's next Get_Str, so it is copied into a string at
    // once.
    server.host = g_GlobalOption.Get_Str(OPT_CDDB_HOST);
    server.port = g_GlobalOption.Get_Int(OPT_CDDB_PORT);
    server.hello = helloFromSetting(g_GlobalOption.Get_Str(OPT_CDDB_HELLO));
    // A colon is refused because the host is later joined with the port as host:port.
    if (!isHostText(server.host) || server.host.find(':') != std::string::npos) {
        warn("CDDB server \"%.80s\": not a host name", server.host.c_str());
        return std::nullopt;
    }
    // Only ports 1 to 65535 are accepted.
    if (server.port <= 0 || server.port > 65535) {
        warn("CDDB server port %d: out of range", server.port);
        return std::nullopt;
    }
    server.protocol = protocolFor(server.port);
    return server;
}

std::optional<FoundEntry> lookupOnServer(
    const CddbServer& server, const DiscIdentity& disc, const NetLimits& limits, LookupOutcome* outcome)
{
    if (server.protocol == Protocol::Http)
        return lookupOverHttp(server.host, server.port, server.hello, disc, limits, outcome);
    return lookupOverCddbp(server.host, server.port, server.hello, disc, limits, outcome);
}

} // namespace quenby
