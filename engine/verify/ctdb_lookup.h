// Looking a disc up in the CUETools database: <base>/lookup2.php?version=3&ctdb=1&fuzzy=0&metadata=none
// &toc=<TOC>, the TOC being every track's start (logical sector; a data track's marked with '-') and
// the lead-out, joined by ':'. Plain HTTP GET, bounded in time and size; 404 is "no such disc".
#pragma once

#include "verify/ctdb_reply.h"
#include "verify/disc_ids.h"

#include <atomic>
#include <string>
#include <vector>

namespace vlr::verify {

struct CtdbLookup {
    enum class Status { Found, NotInDatabase, Failed };
    Status status = Status::Failed;
    std::vector<CtdbEntry> entries; // when Found (never empty then)
    std::string url;
    std::string error; // when Failed
    bool reached = false; // the server answered (a failure then lies in its answer)
};

// "0:15537:...:-207106:210385"
std::string ctdbToc(const DiscLayout& disc);
std::string ctdbLookupUrl(const std::string& base, const DiscLayout& disc);

CtdbLookup lookupCtdb(
    const std::string& base, const DiscLayout& disc, const std::atomic<bool>* cancel = nullptr);

} // namespace vlr::verify
