// CDDB over a CDDBP socket: banner, greeting, protocol level 6, query, read, quit.
#pragma once

#include "cddb_protocol.h"
#include "net_limits.h"

namespace quenby {

// *outcome (when not null) tells how the lookup ended.
std::optional<FoundEntry> lookupOverCddbp(const std::string& host, int port, const Hello& hello,
    const DiscIdentity& disc, const NetLimits& limits = {}, LookupOutcome* outcome = nullptr);

} // namespace quenby
