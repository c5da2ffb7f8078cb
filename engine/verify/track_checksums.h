// The checksums of one track's PCM, computed while it streams past: the copy CRC (CRC-32 of the
// bytes), AccurateRip v1 and v2, and the checksum of the track's sector 450 that the AccurateRip
// database keeps for finding a drive's read offset.
//
// Samples are 32-bit little-endian stereo words (left in the low half), 588 per sector. A track runs
// from its INDEX 01 to the next track's INDEX 01. The first audio track leaves out its first five
// sectors (but one sample) and the last audio track its last five sectors, since drives with a read
// offset cannot read those parts alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlr::verify {

inline constexpr uint32_t kSamplesPerSector = 588;
inline constexpr uint32_t kFrame450Sector = 450;

class TrackChecksums {
public:
    TrackChecksums(bool firstAudioTrack, bool lastAudioTrack, uint64_t totalSamples);

    // The track's bytes in order, in pieces of any size (a sample may be split between calls).
    void feed(const uint8_t* pcm, size_t bytes);

    // Valid after the whole track was fed.
    uint32_t copyCrc() const { return crc_; }
    uint32_t arV1() const { return lo_; }
    uint32_t arV2() const { return lo_ + hi_; }
    // 0 for a track shorter than 451 sectors.
    uint32_t frame450() const { return frame450_; }
    // Whole samples fed so far.
    uint64_t samples() const { return index_; }
    uint64_t bytesFed() const { return index_ * 4 + partialBytes_; }

private:
    void addSamples(const uint8_t* words, uint64_t count);

    uint64_t from_; // 1-based multipliers that count: from_ <= m <= to_
    uint64_t to_;
    uint64_t index_ = 0;
    uint32_t lo_ = 0;
    uint32_t hi_ = 0;
    uint32_t frame450_ = 0;
    uint32_t crc_ = 0;
    uint8_t partial_[4] = {};
    size_t partialBytes_ = 0;
};

} // namespace vlr::verify
