// A drive's sectors with its read offset corrected: sample i of the result is raw sample i + offset
// (32-bit stereo samples, 588 per sector), zeros where that falls before the disc's start or past its
// end. A drive that reads +6 returns every sample 6 places late; this reads 6 places further on.
//
//   raw:        | sector a            | sector a+1          |
//   corrected:        |<- skip ->| sector s (588 samples) ...      a = floor((s*588 + offset) / 588)
#pragma once

#include "verify/sector_reader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vlr::verify {

class ShiftedReader {
public:
    ShiftedReader(SectorReader& raw, uint32_t discSectors, int32_t offsetSamples);

    // Corrected sectors [lba, lba + count); unreadable[i] set when a raw sector it takes samples from
    // could not be read. Sectors past the disc's end read as zeros.
    void read(uint32_t lba, size_t count, uint8_t* out, std::vector<bool>& unreadable);

    int32_t offset() const { return offset_; }
    SectorReader& raw() { return raw_; }

private:
    SectorReader& raw_;
    uint32_t discSectors_;
    int32_t offset_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> ok_; // per raw sector
    std::unique_ptr<bool[]> okStorage_; // what the raw reader reports
    size_t okCapacity_ = 0;
};

} // namespace vlr::verify
