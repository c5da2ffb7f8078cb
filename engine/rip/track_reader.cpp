/*
 * Opens a drive, reads its table of contents and checks that the requested track is audio with a
 * sane length, then hands out that track's sectors one at a time. An unreadable sector becomes
 * counted silence. open must succeed before read, because read uses the drive that open stored.
 */
#include "rip/track_reader.h"

#include "disc/toc_reader.h"

#include <cstring>

namespace vlr {

bool TrackReader::open(DriveLetter drive, uint32_t track, std::string& error)
{
    // Only printable ASCII drive codes appear in messages; any other value is shown as '?'.
    const std::string letter(1, static_cast<char>(drive >= 0x20 && drive < 0x7F ? drive : '?'));
    drive_.reset(OpenDrive(drive));
    if (!drive_) {
        error = "Drive " + letter + ": cannot be opened";
        return false;
    }
    toc_.reset(ReadDiscToc(drive_.get()));
    if (!toc_) {
        error = "Drive " + letter + ": holds no disc with a readable table of contents";
        return false;
    }
    if (!trackInfo(toc_.get(), track, info_)) {
        error = "The disc has no track " + std::to_string(track);
        return false;
    }
    if (!info_.IsAudio) {
        error = "Track " + std::to_string(track) + " is a data track, not audio";
        return false;
    }
    // A damaged table can put a track's end before its start; the count would then wrap around.
    if (info_.EndSector < info_.StartSector) {
        error = "The table of contents gives track " + std::to_string(track) + " an impossible length";
        return false;
    }
    return true;
}

void TrackReader::read(uint32_t lba, uint8_t* buffer)
{
    if (drive_->ReadSectors(lba, 1, buffer))
        return;
    // Zeroing keeps the output at the track's full length, so every later sector stays in its
    // place in the WAV or MP3.
    std::memset(buffer, 0, VLR_SECTOR_SIZE);
    ++unreadable_;
}

} // namespace vlr
