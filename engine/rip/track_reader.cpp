#include "rip/track_reader.h"

#include "disc/toc_reader.h"

#include <cstdio>
#include <cstring>

namespace vlr {

bool TrackReader::open(DriveLetter drive, uint32_t track)
{
    drive_.reset(OpenDrive(drive));
    if (!drive_)
        return false;
    toc_.reset(ReadDiscToc(drive_.get()));
    if (!toc_)
        return false;
    if (!trackInfo(toc_.get(), track, info_)) {
        std::fprintf(stderr, "The disc has no track %u\n", track);
        return false;
    }
    if (!info_.IsAudio) {
        std::fprintf(stderr, "Track %u is a data track, not audio\n", track);
        return false;
    }
    // A damaged table can put a track's end before its start; the count would then wrap around.
    if (info_.EndSector < info_.StartSector) {
        std::fprintf(stderr, "The table of contents gives track %u an impossible length\n", track);
        return false;
    }
    return true;
}

void TrackReader::read(uint32_t lba, uint8_t* buffer)
{
    if (drive_->ReadSectors(lba, 1, buffer))
        return;
    std::memset(buffer, 0, VLR_SECTOR_SIZE);
    ++unreadable_;
}

void TrackReader::reportUnreadable(const char* done) const
{
    if (unreadable_)
        std::fprintf(stderr, "%u sector%s of track %u could not be read and %s %s\n", unreadable_,
            unreadable_ == 1 ? "" : "s", info_.TrackNo, unreadable_ == 1 ? "was" : "were", done);
}

} // namespace vlr
