// Fetching a disc's AccurateRip entry: <base>/accuraterip/<path>. Plain HTTP GET, bounded in time and
// size; 404 is the database's "no such disc".
#pragma once

#include "verify/accuraterip_reply.h"

#include <atomic>
#include <string>
#include <vector>

namespace vlr::verify {

struct ArLookup {
    enum class Status { Found, NotInDatabase, Failed };
    Status status = Status::Failed;
    std::vector<ReplyChunk> chunks; // when Found
    std::string url;
    std::string error; // when Failed
    bool reached = false; // the server answered (a failure then lies in its answer)
};

// The entry's address under base (no trailing slash needed).
std::string accurateRipUrl(const std::string& base, const AccurateRipId& id);

ArLookup lookupAccurateRip(
    const std::string& base, const AccurateRipId& id, const std::atomic<bool>* cancel = nullptr);

} // namespace vlr::verify
