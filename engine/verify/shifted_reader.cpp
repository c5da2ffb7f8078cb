#include "verify/shifted_reader.h"

#include "verify/track_checksums.h"

#include <cstring>

namespace vlr::verify {

namespace {

// Floor division for a possibly negative numerator.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

ShiftedReader::ShiftedReader(SectorReader& raw, uint32_t discSectors, int32_t offsetSamples)
    : raw_(raw)
    , discSectors_(discSectors)
    , offset_(offsetSamples)
{ }

void ShiftedReader::read(uint32_t lba, size_t count, uint8_t* out, std::vector<bool>& unreadable)
{
    unreadable.assign(count, false);
    const int64_t firstSample = int64_t { lba } * kSamplesPerSector + offset_;
    const int64_t firstRaw = floorDiv(firstSample, kSamplesPerSector);
    const size_t skipBytes = static_cast<size_t>(firstSample - firstRaw * kSamplesPerSector) * 4;
    const size_t rawCount = count + (skipBytes > 0 ? 1 : 0);

    // Only the part of the raw range that lies on the disc is read; the rest is zeros.
    const int64_t from = std::max<int64_t>(firstRaw, 0);
    const int64_t to = std::min<int64_t>(firstRaw + static_cast<int64_t>(rawCount), discSectors_);
    ok_.assign(rawCount, 1);
    // Without a shift and inside the disc the sectors go straight to out (the usual burst case).
    const bool direct = skipBytes == 0 && from == firstRaw && to == firstRaw + static_cast<int64_t>(rawCount);
    if (!direct)
        buffer_.assign(rawCount * VLR_SECTOR_SIZE, 0);
    uint8_t* target = direct ? out : buffer_.data();
    if (from < to) {
        const size_t n = static_cast<size_t>(to - from);
        const size_t at = static_cast<size_t>(from - firstRaw);
        if (okCapacity_ < n) {
            okStorage_.reset(new bool[n]);
            okCapacity_ = n;
        }
        raw_.read(static_cast<uint32_t>(from), n, target + at * VLR_SECTOR_SIZE, okStorage_.get());
        for (size_t i = 0; i < n; ++i)
            ok_[at + i] = okStorage_[i];
    }
    if (direct) {
        for (size_t i = 0; i < count; ++i)
            unreadable[i] = !ok_[i];
        return;
    }
    std::memcpy(out, buffer_.data() + skipBytes, count * VLR_SECTOR_SIZE);
    for (size_t i = 0; i < count; ++i)
        unreadable[i] = !ok_[i] || (skipBytes > 0 && !ok_[i + 1]);
}

} // namespace vlr::verify
