// Generated discs for the accurate-rip tests: the true PCM of the disc, images whose reads come back
// shifted as from a drive with a read offset, and drives mapped onto them.
#pragma once

#include "discgen.h"
#include "test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace verifytest {

// The whole disc as a reader must deliver it: sector after sector from LBA 0 to the lead-out.
inline std::vector<uint8_t> discPcm(const discgen::Image& image)
{
    std::vector<uint8_t> pcm(size_t { image.leadout } * discgen::kSectorSize);
    for (uint32_t lba = 0; lba < image.leadout; ++lba)
        discgen::expectedSector(image, lba, pcm.data() + size_t { lba } * discgen::kSectorSize);
    return pcm;
}

// The true disc shifted as a drive with this read offset returns it: raw sample j = true sample
// j - offset, zeros where that is off the disc. Rewrites the image's single bin (audio-only discs).
inline void shiftImage(const discgen::Image& image, int32_t offset)
{
    const std::vector<uint8_t> truth = discPcm(image);
    std::vector<uint8_t> raw(truth.size(), 0);
    const int64_t bytes = static_cast<int64_t>(truth.size());
    for (int64_t j = 0; j < bytes; ++j) {
        const int64_t from = j - int64_t { offset } * 4;
        if (from >= 0 && from < bytes)
            raw[j] = truth[from];
    }
    testsupport::writeFile(image.bins.at(0), std::string(raw.begin(), raw.end()));
}

// The bytes of [lba, lba + sectors) of the true disc.
inline std::vector<uint8_t> slice(const std::vector<uint8_t>& pcm, uint32_t lba, uint32_t sectors)
{
    const auto from = pcm.begin() + size_t { lba } * discgen::kSectorSize;
    return { from, from + size_t { sectors } * discgen::kSectorSize };
}

} // namespace verifytest
