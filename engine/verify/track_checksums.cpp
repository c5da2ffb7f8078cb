#include "verify/track_checksums.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace vlr::verify {

namespace {

constexpr uint64_t kEdgeSamples = 5 * kSamplesPerSector;
constexpr uint64_t kFrame450First = uint64_t { kFrame450Sector } * kSamplesPerSector;

inline uint32_t wordAt(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap32(w);
    return w;
}

// libdeflate's CRC-32 (the zlib one, chainable the same way) uses the processor's carry-less multiply
// where there is one: several times faster than zlib's, which matters when every byte of a disc goes by.
uint32_t crc32Of(uint32_t crc, const uint8_t* data, size_t bytes)
{
    return libdeflate_crc32(crc, data, bytes);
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
    // Tracks stay far below 2^32 samples, so the multiplier fits 32 bits: a 32x32->64 multiply the
    // compiler can vectorise.
    const uint8_t* p = words + (a - first) * 4;
    uint32_t m = static_cast<uint32_t>(a + 1);
    for (uint64_t n = b > a ? b - a : 0; n > 0; --n, p += 4, ++m) {
        const uint64_t product = uint64_t { wordAt(p) } * m;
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
