/*
 * Keeps per-track TrackChecksums and, for audio tracks, CTDB running CRCs while the reader streams
 * PCM. trackBegins sets both up, pcm feeds them, and trackEnds moves finished ones into the done
 * maps. One mutex guards all four maps. The CTDB side is built with runningCrcGiven, so it takes
 * its middle CRC from the copy CRC. sums and ctdbDisc read only the done maps, so a track being
 * read again has nothing until it ends completed.
 */
#include "verify/checksum_observer.h"

namespace vlr::verify {

ChecksumObserver::ChecksumObserver(const DiscLayout& disc)
    : disc_(disc)
{ }

void ChecksumObserver::trackBegins(uint32_t track, uint64_t sectors)
{
    // Lengths come from the layout when the track is one of its audio tracks. first and last mark
    // its place among audio tracks only, and any other track keeps the sector count passed in.
    const auto audio = audioTrackIndexes(disc_);
    bool first = false, last = false, audioTrack = false;
    uint64_t arSectors = sectors;
    for (size_t k = 0; k < audio.size(); ++k) {
        if (disc_.tracks[audio[k]].number != track)
            continue;
        first = k == 0;
        last = k + 1 == audio.size();
        arSectors = trackSectors(disc_, audio[k]);
        audioTrack = true;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // A track read again starts over: its earlier sums, finished or not, are dropped here, so a
    // failed re-read leaves it with none.
    running_.erase(track);
    done_.erase(track);
    ctdbRunning_.erase(track);
    ctdbDone_.erase(track);
    if (audioTrack) // the hidden audio before track 1 is no part of the database's checksums
        ctdbRunning_.emplace(track, std::make_shared<CtdbTrackCrcs>(arSectors * kSamplesPerSector, true));
    running_.emplace(track, TrackChecksums(first, last, arSectors * kSamplesPerSector));
}

void ChecksumObserver::pcm(uint32_t track, const uint8_t* data, size_t bytes)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto it = running_.find(track);
    if (it == running_.end())
        return;
    TrackChecksums& sums = it->second;
    auto c = ctdbRunning_.find(track);
    if (c == ctdbRunning_.end()) {
        sums.feed(data, bytes);
        return;
    }
    // The copy CRC is the running CRC of the track's bytes: CTDB's checksums take it over where their
    // tail window begins instead of working out the same CRC a second time.
    CtdbTrackCrcs& ctdb = *c->second;
    // Both sums have had the same bytes, so bytesFed is also the CTDB position. Example: with the
    // tail at byte 400, 360 bytes fed and a piece of 100, first is 40. The copy CRC through byte
    // 399 is then handed over, and the other 60 bytes go to both.
    const uint64_t at = sums.bytesFed();
    const uint64_t tail = ctdb.tailStartByte();
    const size_t first = at < tail ? static_cast<size_t>(std::min<uint64_t>(bytes, tail - at)) : 0;
    if (first > 0) {
        sums.feed(data, first);
        ctdb.feed(data, first);
    }
    // resume ignores a call at any other position, so only the piece that reaches the tail exactly
    // hands the CRC over.
    if (at + first == tail)
        ctdb.resume(sums.copyCrc());
    sums.feed(data + first, bytes - first);
    ctdb.feed(data + first, bytes - first);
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
    if (auto c = ctdbRunning_.find(track); c != ctdbRunning_.end()) {
        // CTDB CRCs are kept only when every sample was fed and the hand-over took place;
        // otherwise ctdbDisc sees the track as null.
        if (completed && c->second->complete())
            ctdbDone_.insert_or_assign(track, c->second);
        ctdbRunning_.erase(c);
    }
}

std::optional<TrackChecksums> ChecksumObserver::sums(uint32_t track) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = done_.find(track); it != done_.end())
        return it->second;
    return std::nullopt;
}

CtdbDiscCrcs ChecksumObserver::ctdbDisc() const
{
    std::vector<uint64_t> samples;
    std::vector<std::shared_ptr<const CtdbTrackCrcs>> tracks;
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t k : audioTrackIndexes(disc_)) {
        // Lengths are the layout's, not what was read, so CtdbDiscCrcs drops a track read to
        // another length.
        samples.push_back(uint64_t { trackSectors(disc_, k) } * kSamplesPerSector);
        const auto it = ctdbDone_.find(disc_.tracks[k].number);
        tracks.push_back(it != ctdbDone_.end() ? it->second : nullptr);
    }
    return CtdbDiscCrcs(samples, std::move(tracks));
}

} // namespace vlr::verify
