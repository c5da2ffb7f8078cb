// The pipeline's plain reading of a track: sectors straight from the drive, several at a time.
#pragma once

#include "disc/drive_access.h"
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

// A source for one audio track of the disc in the drive (track 0 = the hidden audio) that holds the drive
// open for itself, or null when the drive, its table or the track cannot be used.
std::unique_ptr<TrackSource> openDriveTrack(DriveLetter drive, uint32_t track);

// The drive of a whole rip, opened once with its table of contents: every track comes from the disc the
// rip began with, even when an image's files are replaced (or renamed over) while it runs. Sources from
// open() read through it one at a time and must go before it.
class DriveTracks {
public:
    explicit DriveTracks(DriveLetter drive)
        : letter_(drive)
    { }
    // A source for one audio track (track 0 = the hidden audio), or null when the drive, its table or
    // the track cannot be used.
    std::unique_ptr<TrackSource> open(uint32_t track);

private:
    DriveLetter letter_;
    bool opened_ = false;
    DriveHandle drive_;
    TocHandle toc_;
};

} // namespace vlr
