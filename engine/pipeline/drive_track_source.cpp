/*
 * Reads audio tracks from a drive as TrackSource objects. audioSpan picks the sectors to read:
 * either a track from the table of contents or track 0, the audio before track 1. DriveTrackSource
 * then hands those sectors out in batches. openDriveTrack opens a drive handle and table for one
 * track and gives the handle to the source to keep. DriveTracks::open opens both once and lends
 * the drive to every source, so its sources must be gone before it is.
 */
#include "pipeline/drive_track_source.h"

#include "disc/drive_access.h"
#include "disc/toc_reader.h"

#include <algorithm>
#include <cstring>

namespace vlr {

namespace {

// Reads from StartSector up to, but not including, EndSector; next_ advances until it reaches
// end_.
class DriveTrackSource : public TrackSource {
public:
    // When own is given, drive is the object it holds, and own_ keeps that object alive for the
    // source's lifetime.
    DriveTrackSource(I_TAVIKROM& drive, const TrackInfo& info, DriveHandle own = nullptr)
        : own_(std::move(own))
        , drive_(&drive)
        , next_(info.StartSector)
        , end_(info.EndSector)
    { }

    size_t read(uint8_t* out, size_t sectors) override
    {
        // Clamps the request to what is left of the track. Asking for 32 sectors with 10 left
        // gives 10; at the end it gives 0, with no drive call, and that 0 marks the end of the
        // track.
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(sectors, end_ - next_));
        // A failed batch is read again one sector at a time, so one bad sector does not silence
        // the whole batch.
        if (count && !drive_->ReadSectors(next_, static_cast<int32_t>(count), out)) {
            // Which of them failed? Read them one by one; a failed one stays silent and is counted.
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t* sector = out + static_cast<size_t>(i) * VLR_SECTOR_SIZE;
                if (!drive_->ReadSectors(next_ + i, 1, sector)) {
                    std::memset(sector, 0, VLR_SECTOR_SIZE);
                    ++unreadable_;
                }
            }
        }
        // Advances by count even when sectors failed, so the caller always gets count sectors and
        // a bad stretch never stalls the read.
        next_ += count;
        return count;
    }

    uint64_t unreadableSectors() const override { return unreadable_; }

private:
    DriveHandle own_; // empty when the drive is the rip's, open for all its tracks
    I_TAVIKROM* drive_;
    uint32_t next_;
    uint32_t end_;
    uint64_t unreadable_ = 0;
};

} // namespace

// The hidden span runs from sector 0 to track 1's start, so its length is that start sector. A
// track 1 starting at 150 gives 150.
uint32_t hiddenAudioSectors(const DiscToc* toc)
{
    TrackInfo first {};
    if (firstTrack(toc) != 1 || !trackInfo(toc, 1, first) || !first.IsAudio)
        return 0;
    return first.StartSector;
}

bool audioSpan(const DiscToc* toc, uint32_t track, TrackInfo& info)
{
    if (track != 0)
        return trackInfo(toc, track, info) && info.IsAudio && info.EndSector >= info.StartSector;
    info = {};
    const uint32_t sectors = hiddenAudioSectors(toc);
    if (sectors == 0)
        return false;
    info.IsAudio = 1;
    // Start stays 0 from the cleared info. The length uses 4500 sectors per minute and 75 per
    // second: 4650 sectors gives 1 minute, 2 seconds, 0 frames.
    info.SectorCount = info.EndSector = sectors;
    info.Minutes = static_cast<uint8_t>(sectors / 4500);
    info.Seconds = static_cast<uint8_t>(sectors / 75 % 60);
    info.Frames = static_cast<uint8_t>(sectors % 75);
    return true;
}

std::unique_ptr<TrackSource> openDriveTrack(DriveLetter drive, uint32_t track)
{
    // On every null return, the handle and table close as their owners go out of scope.
    DriveHandle handle(OpenDrive(drive));
    if (!handle)
        return nullptr;
    TocHandle toc(ReadDiscToc(handle.get()));
    TrackInfo info {};
    if (!toc || !audioSpan(toc.get(), track, info))
        return nullptr;
    // The reference is taken before the handle is moved into the source, which then owns the drive
    // it reads.
    I_TAVIKROM& reader = *handle;
    return std::make_unique<DriveTrackSource>(reader, info, std::move(handle));
}

std::unique_ptr<TrackSource> DriveTracks::open(uint32_t track)
{
    // opened_ is set before the attempt, so a failed open is not retried and every later call
    // returns null.
    if (!opened_) {
        opened_ = true;
        drive_.reset(OpenDrive(letter_));
        if (drive_)
            toc_.reset(ReadDiscToc(drive_.get()));
    }
    TrackInfo info {};
    if (!drive_ || !toc_ || !audioSpan(toc_.get(), track, info))
        return nullptr;
    return std::make_unique<DriveTrackSource>(*drive_, info);
}

} // namespace vlr
