// rip --json, verify --json: the report of a verified rip as one JSON document, for scripts (the fields are
// described in the manual page, under JSON OUTPUT).
#pragma once

#include "rip_verified.h"
#include "vlr_dll.h"

#include <string>
#include <vector>

namespace cli {

// The last run of rip: the disc's ids, what each database did, every track (its file from files, by the
// index as added), the tracks left out before the rip (refused) and the summary; status is the exit status.
std::string verifiedRipJson(const VlrVerifiedRip* rip, const std::vector<std::string>& files,
    const std::vector<RefusedTrack>& refused, int status);

} // namespace cli
