#include "pipeline/drive_track_source.h"

#include "disc/drive_access.h"
#include "disc/toc_reader.h"

#include <algorithm>
#include <cstring>

namespace vlr {

namespace {

class DriveTrackSource : public TrackSource {
public:
    DriveTrackSource(DriveHandle drive, const TrackInfo& info)
        : drive_(std::move(drive))
        , next_(info.StartSector)
        , end_(info.EndSector)
    { }

    size_t read(uint8_t* out, size_t sectors) override
    {
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(sectors, end_ - next_));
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
        next_ += count;
        return count;
    }

    uint64_t unreadableSectors() const override { return unreadable_; }

private:
    DriveHandle drive_;
    uint32_t next_;
    uint32_t end_;
    uint64_t unreadable_ = 0;
};

} // namespace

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
    info.SectorCount = info.EndSector = sectors;
    info.Minutes = static_cast<uint8_t>(sectors / 4500);
    info.Seconds = static_cast<uint8_t>(sectors / 75 % 60);
    info.Frames = static_cast<uint8_t>(sectors % 75);
    return true;
}

std::unique_ptr<TrackSource> openDriveTrack(DriveLetter drive, uint32_t track)
{
    DriveHandle handle(OpenDrive(drive));
    if (!handle)
        return nullptr;
    TocHandle toc(ReadDiscToc(handle.get()));
    TrackInfo info {};
    if (!toc || !audioSpan(toc.get(), track, info))
        return nullptr;
    return std::make_unique<DriveTrackSource>(std::move(handle), info);
}

} // namespace vlr
