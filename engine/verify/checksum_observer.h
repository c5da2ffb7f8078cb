// Checksums of every track as the disc-rip pipeline reads it (a TrackObserver on the reader thread).
#pragma once

#include "pipeline/track_source.h"
#include "verify/ctdb_crc.h"
#include "verify/disc_ids.h"
#include "verify/track_checksums.h"

#include <map>
#include <mutex>
#include <optional>

namespace vlr::verify {

class ChecksumObserver final : public TrackObserver {
public:
    explicit ChecksumObserver(const DiscLayout& disc);
    void trackBegins(uint32_t track, uint64_t sectors) override;
    void pcm(uint32_t track, const uint8_t* data, size_t bytes) override;
    void trackEnds(uint32_t track, bool completed) override;

    // The sums of a track that was read to its end, else nothing.
    std::optional<TrackChecksums> sums(uint32_t track) const;
    // The CTDB checksums of the disc's audio tracks as last read (tracks not read whole have none).
    CtdbDiscCrcs ctdbDisc() const;

private:
    const DiscLayout& disc_;
    mutable std::mutex lock_;
    std::map<uint32_t, TrackChecksums> running_;
    std::map<uint32_t, TrackChecksums> done_;
    std::map<uint32_t, std::shared_ptr<CtdbTrackCrcs>> ctdbRunning_;
    std::map<uint32_t, std::shared_ptr<const CtdbTrackCrcs>> ctdbDone_;
};

} // namespace vlr::verify
