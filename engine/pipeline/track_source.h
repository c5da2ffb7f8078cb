// What the disc-rip pipeline reads a track through, and what may watch every track's PCM on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vlr {

class TrackSource { // one track's PCM in order, read on the pipeline's reader thread
public:
    virtual ~TrackSource() = default;
    // Fills up to `sectors` 2352-byte sectors; returns the number delivered (0 = end). Unreadable sectors
    // are delivered as silence and counted.
    virtual size_t read(uint8_t* out, size_t sectors) = 0;
    virtual uint64_t unreadableSectors() const = 0;
    // Sources that read the whole track once before delivering any of it (secure reading) report how
    // far that first pass is, in sectors, so progress moves during it too. Called on the reader thread.
    using FirstPassWatcher = std::function<void(uint64_t sectorsRead)>;
    virtual void watchFirstPass(FirstPassWatcher) { }
};
using TrackSourceFactory = std::function<std::unique_ptr<TrackSource>(uint32_t track)>;

class TrackObserver { // sees every track's PCM on the reader thread, e.g. checksums
public:
    virtual ~TrackObserver() = default;
    virtual void trackBegins(uint32_t track, uint64_t sectors) = 0;
    virtual void pcm(uint32_t track, const uint8_t* data, size_t bytes) = 0;
    virtual void trackEnds(uint32_t track, bool completed) = 0;
};

} // namespace vlr
