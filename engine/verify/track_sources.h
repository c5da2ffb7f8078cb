// The ways a track is read for the disc-rip pipeline: a burst (every sector once) and the secure
// reading (the whole track twice; sectors whose two reads differ are read again until a clear
// majority agrees). Both read through a ShiftedReader, so the drive's offset is corrected, and both
// account for every sector that stayed unreadable or unstable, by address.
#pragma once

#include "pipeline/track_source.h"
#include "verify/shifted_reader.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace vlr::verify {

// What reading one track found; filled by its source, kept by whoever made the source.
struct TrackReadReport {
    std::vector<uint32_t> unreadable; // never read successfully: delivered as silence
    std::vector<uint32_t> unstable; // reads disagreed and no majority formed: the most frequent kept
    std::vector<uint32_t> repaired; // reads disagreed, a clear majority was kept
    std::optional<uint32_t> testCrc; // secure reading: CRC-32 of the first pass
    uint64_t rereads = 0; // extra single-sector reads of the secure reading
    bool secure = false;
};

class BurstSource final : public TrackSource {
public:
    BurstSource(ShiftedReader& reader, uint32_t start, uint32_t sectors, TrackReadReport& report);
    // Sectors from lba on are not audio (the gap before a data session that the table of contents
    // counts to the last audio track): read and delivered, but a failure there is no error.
    void setAudioEnd(uint32_t lba) { audioEnd_ = lba; }
    size_t read(uint8_t* out, size_t sectors) override;
    uint64_t unreadableSectors() const override { return report_.unreadable.size(); }

private:
    ShiftedReader& reader_;
    uint32_t next_;
    uint32_t end_;
    uint32_t audioEnd_;
    TrackReadReport& report_;
    std::vector<bool> unreadable_;
};

class SecureSource final : public TrackSource {
public:
    // Reads of one sector at most (the two passes included) before its most frequent version is kept.
    static constexpr int kMaxReads = 9;
    // A version is kept early once this many reads agree on it and they outnumber all others.
    static constexpr int kAgreeingReads = 3;

    SecureSource(ShiftedReader& reader, uint32_t start, uint32_t sectors, TrackReadReport& report,
        const std::atomic<bool>* cancel = nullptr);
    void setAudioEnd(uint32_t lba) { audioEnd_ = lba; } // as for BurstSource
    size_t read(uint8_t* out, size_t sectors) override;
    uint64_t unreadableSectors() const override { return report_.unreadable.size(); }
    void watchFirstPass(FirstPassWatcher watcher) override { watcher_ = std::move(watcher); }

private:
    bool firstPass();
    void settle(uint32_t lba, uint8_t* sector, bool readable, uint32_t crc);

    ShiftedReader& reader_;
    uint32_t start_;
    uint32_t end_;
    uint32_t audioEnd_;
    uint32_t next_;
    TrackReadReport& report_;
    const std::atomic<bool>* cancel_;
    FirstPassWatcher watcher_;
    bool passed_ = false;
    std::vector<uint32_t> firstCrc_; // per sector, from the first pass
    std::vector<uint8_t> firstOk_;
    std::vector<bool> unreadable_;
};

// The CRC-32 of one sector (the same as zlib's over its bytes).
uint32_t sectorCrc(const uint8_t* sector);

} // namespace vlr::verify
