// One audio track of the disc in a drive, read sector by sector for a rip.
#pragma once

#include "disc/drive_access.h"
#include "vlr_dll.h"

#include <cstdint>
#include <string>

namespace vlr {

class TrackReader {
public:
    // Opens the drive and reads its table of contents and the track's place. False, with the reason
    // in error, when the drive or its table cannot be read, the track is not an audio track of that
    // disc or its length is impossible.
    bool open(DriveLetter drive, uint32_t track, std::string& error);

    const TrackInfo& info() const { return info_; }

    // Reads one 2352-byte sector. A sector the drive cannot read comes back as zeros (silence),
    // never as what the buffer held before, and is counted.
    void read(uint32_t lba, uint8_t* buffer);
    uint32_t unreadable() const { return unreadable_; }

private:
    DriveHandle drive_;
    TocHandle toc_;
    TrackInfo info_ {};
    uint32_t unreadable_ = 0;
};

} // namespace vlr
