// What the table of contents does not say but a log and cue sheet want: the catalogue number, each
// track's ISRC, flags and pregap (INDEX 00). Read through libcdio from the drive or image behind a
// letter, the codes also from the drive layer's own reading; whatever neither can tell stays empty.
#pragma once

#include "vlr_dll.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vlr::report {

struct TrackFacts {
    std::string isrc;
    bool preEmphasis = false;
    bool copyPermitted = false;
    bool fourChannel = false;
    std::optional<uint32_t> pregapStart; // logical address of INDEX 00, when before INDEX 01
};

struct DiscFacts {
    std::string catalog;
    std::map<uint32_t, TrackFacts> tracks; // by track number
};

DiscFacts readDiscFacts(DriveLetter drive);

} // namespace vlr::report
