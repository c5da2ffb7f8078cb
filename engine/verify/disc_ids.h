// The identities a disc is looked up by in the AccurateRip database: two sums over the audio
// tracks' start addresses and the freedb id, plus the address of its entry.
#pragma once

#include "vlr_dll.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlr::verify {

// Sector addresses here are logical (0 = the first sector after the 2-second lead-in), as in DiscToc.
struct DiscLayout {
    struct Track {
        uint32_t number = 0;
        uint32_t start = 0; // INDEX 01
        bool audio = true;
    };
    std::vector<Track> tracks; // in disc order, data tracks included
    uint32_t leadout = 0; // the disc's real end: after a data session when there is one
};

// The layout of a table of contents; nullopt when it is malformed (no tracks, addresses out of order).
std::optional<DiscLayout> layoutOf(const DiscToc& toc);

struct AccurateRipId {
    uint32_t audioTracks = 0;
    uint32_t id1 = 0;
    uint32_t id2 = 0;
    uint32_t freedb = 0;

    // "dBAR-010-00164419-00b9f6e2-9e11600b"
    std::string name() const;
    // "9/1/4/dBAR-....bin": the entry's path below "<base>/accuraterip/".
    std::string path() const;
};

// Counted over the audio tracks only (numbered 1..A among themselves), with the disc's real lead-out;
// the freedb id over every track. A disc without audio tracks gives audioTracks == 0.
AccurateRipId accurateRipId(const DiscLayout& disc);

// freedb/CDDB id over all tracks.
uint32_t freedbId(const DiscLayout& disc);

// The index (into disc.tracks) of the audio tracks, in order.
std::vector<size_t> audioTrackIndexes(const DiscLayout& disc);

// Sectors of a track as ripped and checksummed: up to the next track's start, or for the last audio
// track before a data session up to 11400 sectors before that session (the gap between sessions).
uint32_t trackSectors(const DiscLayout& disc, size_t index);

} // namespace vlr::verify
