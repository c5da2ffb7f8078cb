// How a rip's CTDB checksums compare with the database's entries for its disc.
//
// An entry whose whole-disc CRC equals the rip's at some read offset (-2939..+2939 samples, 0 tried
// first) confirms the disc and every track with its confidence. Otherwise each of its track CRCs may
// still confirm that track at some offset. Confidences are summed over the entries that confirm, as the
// database's own clients do; the total is the sum over all entries.
#pragma once

#include "verify/ctdb_crc.h"
#include "verify/ctdb_lookup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlr::verify {

enum class CtdbVerdict {
    Accurate,
    Differs, // the database knows the disc; no entry matches
    NotInDatabase,
    Unchecked, // no lookup, it failed, or the rip's samples were not all read
};

struct CtdbResult {
    CtdbVerdict verdict = CtdbVerdict::Unchecked;
    uint32_t confidence = 0; // summed over the matching entries
    uint32_t total = 0; // summed over all entries
    int32_t offset = 0; // where the most confident match lies (0: as ripped)
};

struct CtdbComparison {
    CtdbResult disc;
    std::vector<CtdbResult> tracks; // by audio track, in disc order
    std::optional<uint32_t> discCrc; // the rip's at offset 0
    std::vector<std::optional<uint32_t>> trackCrcs;
};

// lookup == nullptr or not Found: every verdict follows the lookup's status (Unchecked when it failed).
CtdbComparison compareCtdb(const CtdbLookup* lookup, const CtdbDiscCrcs& rip);

// "accurate (confidence 5 of 7)", "accurate (confidence 5 of 7) at offset +6", "differs (7 submissions)",
// "not in database", "not checked".
std::string describe(const CtdbResult& result);

} // namespace vlr::verify
