// The plain-text log of a verified rip: program and version, drive and offset, mode, disc ids, the
// database's answer, per track the file, copy and test CRCs, AccurateRip checksums and verdict, and
// every unreadable, unstable or repaired sector; a summary line last.
#pragma once

#include "report/disc_facts.h"
#include "verify/verified_rip.h"

#include <string>

namespace vlr::report {

struct LogContext {
    DriveLetter drive = 0;
    std::string drivePath; // device or image behind the letter
    std::string date; // "2026-12-17 05:10:00 UTC"
    DiscFacts facts; // catalogue number, each track's ISRC, pregap and flags, where known
};

std::string ripLogText(const verify::VerifiedRipResult& result, const LogContext& context);

// "All 3 tracks accurate", "1 of 3 tracks not accurate; 2 sectors unreadable", ... (no line end).
std::string summaryLine(const verify::VerifiedRipResult& result);

// The CUETools database's word on the disc and how many tracks either database confirms, e.g.
// "CTDB: accurate (confidence 7 of 7), 3 of 3 tracks; 3 of 3 tracks verified"; empty when it was not asked.
std::string ctdbSummaryLine(const verify::VerifiedRipResult& result);

// "12-14, 20 (3 sectors... )": sorted addresses as ranges, every one of them.
std::string sectorRanges(const std::vector<uint32_t>& sectors);

} // namespace vlr::report
