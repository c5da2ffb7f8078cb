// The CDDB commands and answers, the same over a CDDBP socket and over HTTP (cddb.cgi).
#pragma once

#include "disc_identity.h"
#include "local_store.h"
#include "lookup_outcome.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

struct CddbReply {
    int code = 0;
    std::string text; // the status line after the code
    std::vector<std::string> lines; // the list or entry after a 210 or 211, without the closing "."
};

// Status codes after which lines follow up to a line holding a single ".".
inline bool hasBody(int code)
{
    return code == 210 || code == 211;
}

// "200 text" -> {200, "text"}; nullopt for anything else.
std::optional<CddbReply> parseStatusLine(std::string_view line);

// Sends one command ("cddb query ...") and returns its answer, nullopt when the exchange failed.
using CddbExchange = std::function<std::optional<CddbReply>(const std::string& command)>;

std::string queryCommand(const DiscIdentity& disc);

// Query, then read the first match. Not found (nullopt) for no match, errors and broken answers, each
// with a diagnostic.
// *outcome (when not null) tells how it ended; a failed exchange counts as an unreachable server.
std::optional<FoundEntry> lookupDisc(
    const CddbExchange& exchange, const DiscIdentity& disc, LookupOutcome* outcome = nullptr);

// The greeting's user and host from the "user host" setting, fit for a protocol line.
struct Hello {
    std::string user;
    std::string host;
};
Hello helloFromSetting(std::string_view setting);

// The client's own name and version in the greeting.
inline constexpr const char* kClientName = "Vellora";
#ifndef QUENBY_CLIENT_VERSION
#define QUENBY_CLIENT_VERSION "0"
#endif
inline constexpr const char* kClientVersion = QUENBY_CLIENT_VERSION;

} // namespace quenby
