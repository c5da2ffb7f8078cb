/*
 * Reads a track's sectors through a ShiftedReader, either once per sector (BurstSource) or
 * securely (SecureSource), and records unreadable, repaired and unstable sector addresses in a
 * TrackReadReport the caller owns. On its first read call, SecureSource reads the whole track and
 * keeps only per-sector CRC-32s and one whole-track CRC. It then defeats the drive cache and reads
 * the track again in the caller's chunks, passing each sector to settle. When the two reads
 * disagree, settle re-reads that sector and votes by CRC until one version wins or the read limit
 * is reached. Failures at or after audioEnd_ are never reported.
 */
#include "verify/track_sources.h"

#include <libdeflate.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vlr::verify {

namespace {

constexpr size_t kPassBatch = 32; // sectors per read of the first pass

// One distinct content of a sector, keyed by its CRC in settle's map; votes counts the reads that
// produced it.
struct Version {
    int votes = 0;
    std::vector<uint8_t> bytes; // empty when only the first pass saw it (it keeps CRCs only)
};

} // namespace

uint32_t sectorCrc(const uint8_t* sector)
{
    return libdeflate_crc32(0, sector, VLR_SECTOR_SIZE);
}

BurstSource::BurstSource(ShiftedReader& reader, uint32_t start, uint32_t sectors, TrackReadReport& report)
    : reader_(reader)
    , next_(start)
    , end_(start + sectors)
    , audioEnd_(end_)
    , report_(report)
{
    // Clears whatever the caller's report held, so the lists describe this track only.
    report_ = {};
}

size_t BurstSource::read(uint8_t* out, size_t sectors)
{
    // Once next_ reaches end_ this is zero, so every later call returns 0 and signals the end.
    const size_t n = std::min<size_t>(sectors, end_ - next_);
    if (n == 0)
        return 0;
    reader_.read(next_, n, out, unreadable_);
    for (size_t i = 0; i < n; ++i)
        if (unreadable_[i] && next_ + i < audioEnd_)
            report_.unreadable.push_back(next_ + static_cast<uint32_t>(i));
    next_ += static_cast<uint32_t>(n);
    return n;
}

SecureSource::SecureSource(ShiftedReader& reader, uint32_t start, uint32_t sectors, TrackReadReport& report,
    const std::atomic<bool>* cancel)
    : reader_(reader)
    , start_(start)
    , end_(start + sectors)
    , audioEnd_(end_)
    , next_(start)
    , report_(report)
    , cancel_(cancel)
{
    report_ = {};
    report_.secure = true;
}

bool SecureSource::firstPass()
{
    const size_t total = end_ - start_;
    firstCrc_.resize(total);
    firstOk_.resize(total);
    std::vector<uint8_t> buffer(kPassBatch * VLR_SECTOR_SIZE);
    uint32_t trackCrc = 0;
    for (size_t done = 0; done < total;) {
        if (cancel_ && cancel_->load())
            return false;
        const size_t n = std::min(kPassBatch, total - done);
        reader_.read(start_ + static_cast<uint32_t>(done), n, buffer.data(), unreadable_);
        for (size_t i = 0; i < n; ++i) {
            firstCrc_[done + i] = sectorCrc(buffer.data() + i * VLR_SECTOR_SIZE);
            firstOk_[done + i] = !unreadable_[i];
        }
        // Chaining the running CRC across batches gives the CRC-32 of the whole first pass's
        // bytes, including the contents of unreadable sectors.
        trackCrc = libdeflate_crc32(trackCrc, buffer.data(), n * VLR_SECTOR_SIZE);
        done += n;
        if (watcher_)
            watcher_(done);
    }
    report_.testCrc = trackCrc;
    return true;
}

size_t SecureSource::read(uint8_t* out, size_t sectors)
{
    if (!passed_) {
        passed_ = true;
        // A cancelled first pass sets next_ to end_, so this call and every later one deliver
        // nothing.
        if (!firstPass()) {
            next_ = end_;
            return 0;
        }
        reader_.raw().defeatCache(start_); // the second pass must read the disc again
    }
    const size_t n = std::min<size_t>(sectors, end_ - next_);
    if (n == 0 || (cancel_ && cancel_->load()))
        return 0;
    reader_.read(next_, n, out, unreadable_);
    // Copied because settle's re-reads overwrite unreadable_.
    const std::vector<bool> secondUnreadable = unreadable_;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* sector = out + i * VLR_SECTOR_SIZE;
        settle(next_ + static_cast<uint32_t>(i), sector, !secondUnreadable[i], sectorCrc(sector));
    }
    next_ += static_cast<uint32_t>(n);
    return n;
}

// Decides what one sector delivers, given its second read (in `sector`) and the first pass's CRC.
void SecureSource::settle(uint32_t lba, uint8_t* sector, bool readable, uint32_t crc)
{
    const size_t k = lba - start_;
    // A sector unreadable in the first pass never matches here, even if its CRC happens to be
    // equal.
    if ((readable && firstOk_[k] && firstCrc_[k] == crc) || lba >= audioEnd_)
        return; // the two passes agree, or it is no audio

    std::map<uint32_t, Version> versions;
    if (firstOk_[k])
        versions[firstCrc_[k]].votes++;
    if (readable) {
        Version& v = versions[crc];
        v.votes++;
        // Only readable reads carry bytes. The first pass's version has a vote but no bytes, so
        // best() can pick it only after a re-read with the same CRC supplies them.
        v.bytes.assign(sector, sector + VLR_SECTOR_SIZE);
    }
    auto best = [&] {
        auto top = versions.end();
        for (auto it = versions.begin(); it != versions.end(); ++it)
            if (!it->second.bytes.empty() && (top == versions.end() || it->second.votes > top->second.votes))
                top = it;
        return top;
    };
    auto decided = [&] {
        const auto top = best();
        if (top == versions.end() || top->second.votes < kAgreeingReads)
            return false;
        int others = 0;
        for (const auto& [c, v] : versions)
            others += &v == &top->second ? 0 : v.votes;
        // Example: the first pass gives A and the second gives B, so A=1 and B=1. Two re-reads
        // giving A make A=3, which is at least kAgreeingReads and more than B's 1, so the loop
        // stops after four reads.
        return top->second.votes > others;
    };

    std::vector<uint8_t> again(VLR_SECTOR_SIZE);
    // The count starts at 2 for the two passes, so a sector gets at most 7 re-reads.
    for (int reads = 2; reads < kMaxReads && !decided(); ++reads) {
        if (cancel_ && cancel_->load())
            break;
        reader_.raw().defeatCache(lba);
        reader_.read(lba, 1, again.data(), unreadable_);
        ++report_.rereads;
        if (unreadable_[0])
            continue;
        Version& v = versions[sectorCrc(again.data())];
        v.votes++;
        if (v.bytes.empty())
            v.bytes = again;
    }

    const auto top = best();
    // No version has bytes when every second read and re-read failed, so the sector is delivered
    // as silence.
    if (top == versions.end()) {
        std::fill(sector, sector + VLR_SECTOR_SIZE, 0);
        report_.unreadable.push_back(lba);
        return;
    }
    // Whether decided() holds then separates a repaired sector from an unstable one.
    std::copy(top->second.bytes.begin(), top->second.bytes.end(), sector);
    (decided() ? report_.repaired : report_.unstable).push_back(lba);
}

} // namespace vlr::verify
