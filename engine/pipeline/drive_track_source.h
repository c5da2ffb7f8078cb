// The pipeline's plain reading of a track: sectors straight from the drive, several at a time.
#pragma once

#include "pipeline/track_source.h"
#include "vlr_dll.h"

#include <memory>

namespace vlr {

// A source for one audio track of the disc in the drive, or null when the drive, its table or the track
// cannot be used.
std::unique_ptr<TrackSource> openDriveTrack(DriveLetter drive, uint32_t track);

} // namespace vlr
