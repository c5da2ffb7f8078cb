// The CDDB server of the option store: which one, and how to talk to it.
#pragma once

#include "cddb_protocol.h"
#include "net_limits.h"

#include <optional>
#include <string>

namespace quenby {

enum class Protocol { Cddbp, Http };

struct CddbServer {
    std::string host;
    int port = 0;
    Protocol protocol = Protocol::Cddbp;
    Hello hello;
};

// Port 80 means HTTP (cddb.cgi), any other CDDBP; VELLORA_CDDB_PROTOCOL=http|cddbp decides for any port,
// for servers that offer cddb.cgi elsewhere.
Protocol protocolFor(int port);

// From options 2, 3 and 4 of the option store; nullopt (with a diagnostic) when unusable.
std::optional<CddbServer> configuredServer();

// *outcome (when not null) tells how the lookup ended.
std::optional<FoundEntry> lookupOnServer(const CddbServer& server, const DiscIdentity& disc,
    const NetLimits& limits = {}, LookupOutcome* outcome = nullptr);

} // namespace quenby
