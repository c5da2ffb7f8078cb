// One audio track of the disc in a drive, read sector by sector for a rip.
#pragma once

#include "disc/drive_access.h"
#include "vlr_dll.h"

#include <cstdint>

namespace vlr {

class TrackReader {
public:
    // Opens the drive and reads its table of contents and the track's place. False when the drive
    // or its table cannot be read (silently: the caller reports the failure), or, with a reason on
    // stderr, when the track is not an audio track of that disc or its length is impossible.
    bool open(DriveLetter drive, uint32_t track);

    const TrackInfo& info() const { return info_; }

    // Reads one 2352-byte sector. A sector the drive cannot read comes back as zeros (silence),
    // never as what the buffer held before, and is counted.
    void read(uint32_t lba, uint8_t* buffer);
    uint32_t unreadable() const { return unreadable_; }

    // "N sectors of track T could not be read and were <done>" on stderr, when any could not.
    void reportUnreadable(const char* done) const;

private:
    DriveHandle drive_;
    TocHandle toc_;
    TrackInfo info_ {};
    uint32_t unreadable_ = 0;
};

} // namespace vlr
