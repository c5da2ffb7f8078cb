#include "verify/track_checksums.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vlr::verify {

namespace {

constexpr uint64_t kEdgeSamples = 5 * kSamplesPerSector;
constexpr uint64_t kFrame450First = uint64_t { kFrame450Sector } * kSamplesPerSector;

inline uint32_t wordAt(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

uint32_t crc32Of(uint32_t crc, const uint8_t* data, size_t bytes)
{
    // zlib takes a uInt length; a huge piece goes in slices.
    while (bytes > 0) {
        const size_t piece = std::min<size_t>(bytes, UINT_MAX / 2);
        crc = static_cast<uint32_t>(::crc32(crc, data, static_cast<uInt>(piece)));
        data += piece;
        bytes -= piece;
    }
    return crc;
}

} // namespace

TrackChecksums::TrackChecksums(bool firstAudioTrack, bool lastAudioTrack, uint64_t totalSamples)
    : from_(firstAudioTrack ? kEdgeSamples : 0)
    , to_(lastAudioTrack ? (totalSamples > kEdgeSamples ? totalSamples - kEdgeSamples : 0) : totalSamples)
{ }

void TrackChecksums::feed(const uint8_t* pcm, size_t bytes)
{
    if (bytes == 0)
        return;
    crc_ = crc32Of(crc_, pcm, bytes);
    if (partialBytes_ > 0) {
        const size_t take = std::min(bytes, 4 - partialBytes_);
        std::copy(pcm, pcm + take, partial_ + partialBytes_);
        partialBytes_ += take;
        pcm += take;
        bytes -= take;
        if (partialBytes_ < 4)
            return;
        addSamples(partial_, 1);
        partialBytes_ = 0;
    }
    const size_t whole = bytes / 4;
    addSamples(pcm, whole);
    partialBytes_ = bytes % 4;
    std::copy(pcm + whole * 4, pcm + bytes, partial_);
}

void TrackChecksums::addSamples(const uint8_t* words, uint64_t count)
{
    const uint64_t first = index_; // sample i has the multiplier i + 1
    const uint64_t end = index_ + count;

    // Only the samples whose multiplier lies in [from_, to_] count; the loop runs over just those.
    const uint64_t a = std::max(first, from_ > 0 ? from_ - 1 : 0);
    const uint64_t b = std::min(end, to_);
    uint32_t lo = lo_;
    uint32_t hi = hi_;
    for (uint64_t i = a; i < b; ++i) {
        const uint64_t product = uint64_t { wordAt(words + (i - first) * 4) } * (i + 1);
        lo += static_cast<uint32_t>(product);
        hi += static_cast<uint32_t>(product >> 32);
    }
    lo_ = lo;
    hi_ = hi;

    const uint64_t fa = std::max(first, kFrame450First);
    const uint64_t fb = std::min(end, kFrame450First + kSamplesPerSector);
    for (uint64_t i = fa; i < fb; ++i)
        frame450_ += wordAt(words + (i - first) * 4) * static_cast<uint32_t>(i - kFrame450First + 1);

    index_ = end;
}

} // namespace vlr::verify
