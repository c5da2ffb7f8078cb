// Where each track's pregap (INDEX 00) starts on a real drive, found in the Q sub-channel: a drive's
// table of contents names only INDEX 01. A track costs one read when it has no pregap and a few dozen
// when it has one, never a read of the disc.
#pragma once

#include "disc_source.h"

#include <cdio/cdio.h>

#include <cstdint>

namespace tavik {

// Sets index0 of each audio track whose sectors before INDEX 01 say "this track, index 0" to the first
// of them. A track 1 that starts after sector 0 gets its hidden audio's start (0).
void findPregaps(CdIo_t* cdio, std::vector<TocTrack>& tracks);

// The Q sub-channel's position of one sector, read with READ CD; false when the drive does not give a
// valid one (another ADR in this frame, a bad CRC, a failed read).
struct QPosition {
    uint32_t track = 0, index = 0;
};
bool readQPosition(CdIo_t* cdio, uint32_t lba, QPosition& out);

} // namespace tavik
