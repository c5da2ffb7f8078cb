// The CUETools database's checksums of a rip: a CRC-32 (zlib's) over the little-endian PCM of the whole
// audio area, and one per audio track. Both leave out the first 5880 samples (10 sectors) of the disc
// and its last 5880 + N mod 5880 samples (N = audio samples from track 1's INDEX 01), so that a rip made
// at another read offset can be compared: the same windows moved by -2939..+2939 samples.
//
// A track's CRC window runs from its INDEX 01 to the next track's (only the first and last audio tracks
// lose the disc's edges). Moving a window across a track boundary needs the neighbour's samples, so
// every track keeps the running CRC at each sample of its first and last kEdge samples; any window's CRC
// then follows from two of those and the CRC algebra (crc(B) from crc(A) and crc(AB)), without a second
// pass over the audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vlr::verify {

inline constexpr uint32_t kCtdbStride = 5880; // samples: the database's stride (10 sectors)
inline constexpr int32_t kCtdbMaxOffset = 5 * 588 - 1;

// The running CRCs of one audio track, fed with its PCM as it streams past (any piece size).
class CtdbTrackCrcs {
public:
    // Covers the disc's trimmed tail (up to 2 strides) moved by the largest offset.
    static constexpr uint64_t kEdge = 2 * kCtdbStride + kCtdbMaxOffset + 1;

    // runningCrcGiven: the caller keeps the CRC of the track's bytes anyway (the copy CRC) and hands it
    // over at tailStartByte() (resume); between the edges nothing is then computed here.
    explicit CtdbTrackCrcs(uint64_t totalSamples, bool runningCrcGiven = false);
    void feed(const uint8_t* pcm, size_t bytes); // samples past totalSamples are ignored
    uint64_t tailStartByte() const { return tailFrom_ * 4; }
    // With runningCrcGiven, once fed exactly up to tailStartByte(): the CRC of every byte before it.
    void resume(uint32_t crcBefore);

    uint64_t samples() const { return samples_; }
    uint64_t fed() const { return fed_; }
    bool complete() const { return fed_ == samples_ && (!mustResume() || resumed_); }
    // The CRC of the track's first n samples, for n within kEdge of either end; nullopt elsewhere.
    std::optional<uint32_t> prefix(uint64_t n) const;

private:
    void addSample(const uint8_t* word);
    bool mustResume() const { return external_ && tailFrom_ > kEdge; }
    bool skipping() const { return external_ && fed_ >= kEdge && fed_ < tailFrom_; }

    uint64_t samples_;
    uint64_t fed_ = 0;
    uint64_t tailFrom_;
    uint32_t crc_ = 0;
    std::vector<uint32_t> head_; // head_[n]: first n samples, n <= kEdge
    std::vector<uint32_t> tail_; // tail_[n - tailFrom_]
    uint8_t partial_[4] = {};
    size_t partialBytes_ = 0;
    bool external_;
    bool resumed_ = false;
};

// The whole disc's CTDB CRCs at any offset, from the audio tracks' lengths in samples and running CRCs
// (in disc order; a null one is a track that was not read whole: windows that touch it have no CRC).
class CtdbDiscCrcs {
public:
    CtdbDiscCrcs(
        const std::vector<uint64_t>& samples, std::vector<std::shared_ptr<const CtdbTrackCrcs>> tracks);

    uint64_t audioSamples() const { return total_; }
    size_t trackCount() const { return tracks_.size(); }
    // The whole-disc CRC with the window moved by offset samples; nullopt when not every track was read.
    std::optional<uint32_t> disc(int32_t offset) const;
    // Track index (0-based among audio tracks) with its window moved by offset samples.
    std::optional<uint32_t> track(size_t index, int32_t offset) const;

private:
    struct Point {
        size_t run;
        uint32_t crc;
    };
    std::optional<Point> at(uint64_t position) const;
    std::optional<uint32_t> window(uint64_t from, uint64_t to) const;
    uint64_t tailTrim() const;

    std::vector<std::shared_ptr<const CtdbTrackCrcs>> tracks_;
    std::vector<uint64_t> start_; // disc sample where each track begins
    std::vector<uint32_t> origin_; // CRC of its run up to the track's start
    std::vector<size_t> run_; // tracks read one after another share a run
    uint64_t total_ = 0;
};

} // namespace vlr::verify
