// Where each track's pregap (INDEX 00) starts on a real drive, found in the Q sub-channel: a drive's
// table of contents names only INDEX 01. A track costs one read when it has no pregap and a few dozen
// when it has one, never a read of the disc.
#pragma once

#include <cdio/cdio.h>

#include <cstdint>
#include <map>
#include <vector>

namespace vlr::report {

struct GapTrack {
    uint32_t number = 0;
    uint32_t start = 0; // INDEX 01
    bool audio = true;
};

// For each audio track whose sectors before INDEX 01 say "this track, index 0": the first of them.
// A track 1 that starts after sector 0 reports its hidden audio's start (0) here.
std::map<uint32_t, uint32_t> findPregaps(CdIo_t* cdio, const std::vector<GapTrack>& tracks);

// The Q sub-channel's position of one sector, read with READ CD; false when the drive does not give a
// valid one (another ADR in this frame, a bad CRC, a failed read).
struct QPosition {
    uint32_t track = 0, index = 0;
};
bool readQPosition(CdIo_t* cdio, uint32_t lba, QPosition& out);

} // namespace vlr::report
