// CDDB over HTTP: every command is one GET of /~cddb/cddb.cgi with the greeting and the level.
#pragma once

#include "cddb_protocol.h"
#include "http_fetch.h"
#include "net_limits.h"

namespace quenby {

// The URL that carries one command ("cddb query ..."): its words joined with '+'.
std::string cddbUrl(const std::string& host, int port, const Hello& hello, const std::string& command);

// A cddb.cgi answer: the status line and, after a 210 or 211, the lines up to the closing ".".
std::optional<CddbReply> parseHttpAnswer(const vlr::http::Reply& answer);

std::optional<FoundEntry> lookupOverHttp(const std::string& host, int port, const Hello& hello,
    const DiscIdentity& disc, const NetLimits& limits = {}, LookupOutcome* outcome = nullptr);

} // namespace quenby
