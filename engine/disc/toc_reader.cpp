/*
 * Reads track facts from a raw READ TOC buffer. The first and last track come from the header, and
 * each track's start, length and audio flag come from its descriptor and the next one. Track
 * numbers map to descriptors counted from the first track, and hasAudioTrack tries every track
 * through trackInfo. A null toc yields 0 or false.
 */
#include "disc/toc_reader.h"

#include <cstring>

namespace vlr {

namespace {

constexpr uint32_t kDescriptors = 100;

uint32_t descriptorAddress(const DiscToc* toc, uint32_t index)
{
    // Descriptor 2 starts at byte 20, so its address is bytes 24 to 27.
    const uint8_t* d = toc->bytes + 4 + 8 * index;
    return uint32_t(d[4]) << 24 | uint32_t(d[5]) << 16 | uint32_t(d[6]) << 8 | d[7];
}

} // namespace

uint32_t firstTrack(const DiscToc* toc)
{
    return toc ? toc->bytes[2] : 0;
}

uint32_t lastTrack(const DiscToc* toc)
{
    return toc ? toc->bytes[3] : 0;
}

bool trackInfo(const DiscToc* toc, uint32_t track, TrackInfo& info)
{
    std::memset(&info, 0, sizeof info);
    if (!toc || track < firstTrack(toc) || track > lastTrack(toc))
        return false;
    const uint32_t i = track - firstTrack(toc);
    if (i + 1 >= kDescriptors) // the end comes from descriptor i + 1, which must lie inside the table
        return false;
    info.TrackNo = track;
    info.IsAudio = (toc->bytes[4 + 8 * i + 1] & 0x04) ? 0 : 1;
    info.StartSector = descriptorAddress(toc, i);
    info.SectorCount = descriptorAddress(toc, i + 1) - info.StartSector;
    info.EndSector = info.StartSector + info.SectorCount;
    // At 75 sectors a second, 4575 sectors give 1 minute, 1 second and 0 frames.
    info.Minutes = static_cast<uint8_t>(info.SectorCount / 4500);
    info.Seconds = static_cast<uint8_t>((info.SectorCount / 75) % 60);
    info.Frames = static_cast<uint8_t>(info.SectorCount % 75);
    return true;
}

bool hasAudioTrack(const DiscToc* toc)
{
    TrackInfo info;
    for (uint32_t t = firstTrack(toc); toc && t <= lastTrack(toc); ++t)
        if (trackInfo(toc, t, info) && info.IsAudio)
            return true;
    return false;
}

} // namespace vlr
