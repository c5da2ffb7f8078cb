/*
 * Computes CTDB CRCs without a second pass over the audio. CtdbTrackCrcs records the running CRC
 * after every sample near a track's two edges, and covers the middle in one bulk call, or not at
 * all when the caller hands its own CRC over through resume. CtdbDiscCrcs chains complete tracks
 * into runs of CRCs counted from each run's start. It gets any window whose ends lie near track
 * edges by combining two prefix CRCs with zlib's crc32_combine. Windows whose ends fall in
 * different runs, or inside a track not read whole, get no CRC.
 */
#include "verify/ctdb_crc.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

namespace vlr::verify {

namespace {

// crc(A B) from crc(A), crc(B) and B's length; equally crc(B) from crc(A) and crc(A B).
uint32_t combine(uint32_t first, uint32_t second, uint64_t secondBytes)
{
    // z_off_t: 32 bits on Windows, enough for a disc's 900 MB; the 64-bit variant is not declared there.
    return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondBytes)));
}

} // namespace

// Example: 100000 samples give tailFrom_ 85300 (kEdge is 14700), and head_ and tail_ hold 14701
// CRCs each. A 10000-sample track has tailFrom_ 0, so both arrays span the whole track.
CtdbTrackCrcs::CtdbTrackCrcs(uint64_t totalSamples, bool runningCrcGiven)
    : samples_(totalSamples)
    , tailFrom_(totalSamples > kEdge ? totalSamples - kEdge : 0)
    , head_(std::min(totalSamples, kEdge) + 1)
    , tail_(totalSamples - tailFrom_ + 1)
    , external_(runningCrcGiven)
{
    // Index 0 is the CRC of no samples, which is 0 for libdeflate's CRC-32 started at 0; with
    // tailFrom_ 0 the tail starts at that same point.
    head_[0] = 0;
    if (tailFrom_ == 0)
        tail_[0] = 0;
}

void CtdbTrackCrcs::resume(uint32_t crcBefore)
{
    // The hand-over is taken only where it means every byte before the tail: exactly tailFrom_
    // whole samples fed, none pending. Without it complete() stays false, and CtdbDiscCrcs reads
    // no prefix of an incomplete track, so the stale crc_ left by skipping is never used.
    if (!mustResume() || fed_ != tailFrom_ || partialBytes_ != 0)
        return;
    crc_ = crcBefore;
    tail_[0] = crc_;
    resumed_ = true;
}

void CtdbTrackCrcs::addSample(const uint8_t* word)
{
    // While skipping, crc_ is left alone; the caller's CRC replaces it at resume.
    if (!skipping())
        crc_ = libdeflate_crc32(crc_, word, 4);
    ++fed_;
    // fed_ is now the prefix length, which indexes head_ and tail_. The feed loop keeps fed_ at
    // most samples_, so the tail index stays inside tail_.
    if (fed_ < head_.size())
        head_[fed_] = crc_;
    if (fed_ >= tailFrom_)
        tail_[fed_ - tailFrom_] = crc_;
}

void CtdbTrackCrcs::feed(const uint8_t* pcm, size_t bytes)
{
    while (bytes > 0 && fed_ < samples_) {
        // Pieces need not be whole samples: bytes of a split sample gather in partial_ and are
        // added once there are 4. Example: a 6-byte piece adds one sample and holds 2 bytes, and
        // the next piece first completes the second sample.
        if (partialBytes_ > 0 || bytes < 4) {
            const size_t take = std::min(bytes, 4 - partialBytes_);
            std::copy(pcm, pcm + take, partial_ + partialBytes_);
            partialBytes_ += take;
            pcm += take;
            bytes -= take;
            if (partialBytes_ == 4) {
                addSample(partial_);
                partialBytes_ = 0;
            }
            continue;
        }
        const uint64_t whole = std::min<uint64_t>(bytes / 4, samples_ - fed_);
        // Between the edges only the running CRC matters: one call over the whole run.
        if (fed_ >= kEdge && fed_ < tailFrom_) {
            // The run stops at tailFrom_ so the tail's per-sample CRCs start there. With an
            // external CRC, tail_[0] gets the stale crc_ here and resume overwrites it.
            const uint64_t run = std::min(whole, tailFrom_ - fed_);
            if (!external_)
                crc_ = libdeflate_crc32(crc_, pcm, run * 4);
            fed_ += run;
            if (fed_ == tailFrom_)
                tail_[0] = crc_;
            pcm += run * 4;
            bytes -= run * 4;
            continue;
        }
        addSample(pcm);
        pcm += 4;
        bytes -= 4;
    }
}

std::optional<uint32_t> CtdbTrackCrcs::prefix(uint64_t n) const
{
    if (n > fed_)
        return std::nullopt;
    if (n < head_.size())
        return head_[n];
    if (n >= tailFrom_ && n <= samples_)
        return tail_[n - tailFrom_];
    return std::nullopt;
}

CtdbDiscCrcs::CtdbDiscCrcs(
    const std::vector<uint64_t>& samples, std::vector<std::shared_ptr<const CtdbTrackCrcs>> tracks)
    : tracks_(std::move(tracks))
{
    // Missing entries become null tracks, so every sample count has a slot.
    tracks_.resize(samples.size());
    size_t run = 0;
    bool previous = false;
    uint32_t crc = 0;
    for (size_t k = 0; k < tracks_.size(); ++k) {
        auto& t = tracks_[k];
        if (t && t->samples() != samples[k])
            t.reset(); // read with another length than the disc gives it: no use
        const bool whole = t && t->complete();
        // A track that is not whole starts a new run index once after a whole track, and the CRC
        // restarts at 0. Example: whole, whole, missing, whole give runs 0, 0, 1, 1 with origins
        // 0, the first track's CRC, 0, 0.
        if (!whole) {
            if (previous)
                ++run;
            crc = 0;
        }
        start_.push_back(total_);
        origin_.push_back(crc);
        run_.push_back(run);
        const uint64_t length = samples[k];
        // prefix(length) is tail_'s last slot, set for any complete track.
        if (whole)
            crc = combine(crc, *t->prefix(length), length * 4);
        total_ += length;
        previous = whole;
    }
}

uint64_t CtdbDiscCrcs::tailTrim() const
{
    // Example: 10000000 samples leave 4000 past the last full stride, so 9880 samples are cut from
    // the end.
    return kCtdbStride + total_ % kCtdbStride;
}

std::optional<CtdbDiscCrcs::Point> CtdbDiscCrcs::at(uint64_t position) const
{
    // The track that starts at or before the position, then the one before it (a boundary belongs to both).
    size_t k = static_cast<size_t>(std::upper_bound(start_.begin(), start_.end(), position) - start_.begin());
    for (size_t tries = 0; tries < 2 && k > 0; ++tries, --k) {
        const auto& t = tracks_[k - 1];
        // The second try serves a position equal to the previous track's end. prefix gives nullopt
        // in a track's middle, so only positions near track edges resolve.
        if (!t || !t->complete() || position - start_[k - 1] > t->samples())
            continue;
        const uint64_t local = position - start_[k - 1];
        if (const auto p = t->prefix(local))
            return Point { run_[k - 1], combine(origin_[k - 1], *p, local * 4) };
    }
    return std::nullopt;
}

std::optional<uint32_t> CtdbDiscCrcs::window(uint64_t from, uint64_t to) const
{
    // Both points are prefix CRCs of one run, so combining them with the window's byte length
    // leaves the window's own CRC. Different runs mean unread audio lies between them.
    if (from >= to || to > total_)
        return std::nullopt;
    const auto a = at(from);
    const auto b = at(to);
    if (!a || !b || a->run != b->run)
        return std::nullopt;
    return combine(a->crc, b->crc, (to - from) * 4);
}

std::optional<uint32_t> CtdbDiscCrcs::disc(int32_t offset) const
{
    // Within ±2939 the window starts at least 2941 samples in and ends at least 2941 before
    // total_, both within reach of head_ and tail_.
    if (offset < -kCtdbMaxOffset || offset > kCtdbMaxOffset || total_ < kCtdbStride + tailTrim())
        return std::nullopt;
    return window(kCtdbStride + offset, total_ - tailTrim() + offset);
}

std::optional<uint32_t> CtdbDiscCrcs::track(size_t index, int32_t offset) const
{
    if (index >= tracks_.size() || offset < -kCtdbMaxOffset || offset > kCtdbMaxOffset)
        return std::nullopt;
    // A single audio track gets both rules: it runs from the stride to the trimmed end.
    const int64_t from = index == 0 ? int64_t { kCtdbStride } : static_cast<int64_t>(start_[index]);
    const int64_t to = index + 1 == tracks_.size()
        ? static_cast<int64_t>(total_ - std::min(total_, tailTrim()))
        : static_cast<int64_t>(start_[index + 1]);
    // A negative offset can take an end below 0, for instance when to is 0 because the disc is
    // shorter than the trim. Such a window gets no CRC rather than wrapping in the unsigned cast.
    if (from + offset < 0 || to + offset < 0)
        return std::nullopt;
    return window(static_cast<uint64_t>(from + offset), static_cast<uint64_t>(to + offset));
}

} // namespace vlr::verify
