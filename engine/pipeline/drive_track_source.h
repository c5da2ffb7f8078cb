// The pipeline's plain reading of a track: sectors straight from the drive, several at a time.
#pragma once

#include "pipeline/track_source.h"
#include "vlr_dll.h"

#include <memory>

namespace vlr {

// Track 0 of a rip: the audio some discs hide before track 1's INDEX 01 (the table of contents lists no
// track for it). Its length in sectors; 0 when the disc has none or track 1 is not audio.
uint32_t hiddenAudioSectors(const DiscToc* toc);

// The sectors a rip of `track` covers: an audio track of the table, or track 0 = the hidden audio. False
// (info cleared) when the disc has no such audio.
bool audioSpan(const DiscToc* toc, uint32_t track, TrackInfo& info);

// A source for one audio track of the disc in the drive (track 0 = the hidden audio), or null when the
// drive, its table or the track cannot be used.
std::unique_ptr<TrackSource> openDriveTrack(DriveLetter drive, uint32_t track);

} // namespace vlr
