// Finding a drive's read offset with a disc the AccurateRip database knows: the checksum of sector
// 450 of a track is compared at every offset in range (cheap: one sector's worth of samples each), and
// each offset that matches is confirmed by the whole checksums of up to two tracks.
#pragma once

#include "vlr_dll.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vlr::verify {

struct OffsetFindResult {
    bool found = false;
    int32_t offset = 0;
    uint32_t confidence = 0; // of the confirming entries (the least over the tracks checked)
    uint32_t tracksConfirmed = 0;
    std::vector<int32_t> candidates; // offsets whose sector-450 checksum matched
    std::string error; // why nothing was found
};

OffsetFindResult findReadOffset(
    DriveLetter drive, const std::string& accurateRipUrl, const std::atomic<bool>* cancel = nullptr);

} // namespace vlr::verify
