#include "verify/checksum_observer.h"

namespace vlr::verify {

ChecksumObserver::ChecksumObserver(const DiscLayout& disc)
    : disc_(disc)
{ }

void ChecksumObserver::trackBegins(uint32_t track, uint64_t sectors)
{
    const auto audio = audioTrackIndexes(disc_);
    bool first = false, last = false;
    uint64_t arSectors = sectors;
    for (size_t k = 0; k < audio.size(); ++k) {
        if (disc_.tracks[audio[k]].number != track)
            continue;
        first = k == 0;
        last = k + 1 == audio.size();
        arSectors = trackSectors(disc_, audio[k]);
    }
    std::lock_guard<std::mutex> hold(lock_);
    running_.erase(track);
    done_.erase(track);
    running_.emplace(track, TrackChecksums(first, last, arSectors * kSamplesPerSector));
}

void ChecksumObserver::pcm(uint32_t track, const uint8_t* data, size_t bytes)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = running_.find(track); it != running_.end())
        it->second.feed(data, bytes);
}

void ChecksumObserver::trackEnds(uint32_t track, bool completed)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto it = running_.find(track);
    if (it == running_.end())
        return;
    if (completed)
        done_.insert_or_assign(track, it->second);
    running_.erase(it);
}

std::optional<TrackChecksums> ChecksumObserver::sums(uint32_t track) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = done_.find(track); it != done_.end())
        return it->second;
    return std::nullopt;
}

} // namespace vlr::verify
