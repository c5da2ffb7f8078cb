// The cue sheet of a ripped disc, one FILE per track with the gaps at the end of the track before
// (the files run from INDEX 01 to the next INDEX 01).
#pragma once

#include "meta/disc_metadata.h"
#include "report/disc_facts.h"
#include "verify/disc_ids.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vlr::report {

struct CueTrack {
    uint32_t number = 0; // 0: the hidden audio before track 1
    std::filesystem::path file; // only the name is written: the sheet lies beside the files
    uint32_t start = 0; // INDEX 01, logical
};

// tracks in disc order; the disc's layout for the lengths; facts and metadata for the texts.
std::string cueSheetText(const std::vector<CueTrack>& tracks, const verify::DiscLayout& disc,
    const DiscFacts& facts, const meta::DiscMetadata& metadata, uint32_t freedbId);

} // namespace vlr::report
