// Helpers shared by the image tests: open a sheet, compare what it reads with what was written.
#pragma once

#include "disc_source.h"
#include "discgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace imagetest {

inline std::unique_ptr<tavik::DiscSource> open(const std::string& path)
{
    tavik::OpenError error;
    auto source = tavik::openImage(path, error);
    EXPECT_TRUE(source) << path << ": " << error.message;
    return source;
}

// The layout a reader must report for a generated image.
inline void expectLayout(const discgen::Image& image, const tavik::DiscLayout& layout)
{
    ASSERT_EQ(image.tracks.size(), layout.tracks.size());
    for (size_t i = 0; i < layout.tracks.size(); ++i) {
        EXPECT_EQ(i + 1, layout.tracks[i].number);
        EXPECT_EQ(image.trackStart[i], layout.tracks[i].lba) << "track " << i + 1;
        EXPECT_EQ(image.tracks[i].kind != discgen::Kind::Audio, layout.tracks[i].data) << "track " << i + 1;
    }
    EXPECT_EQ(image.leadout, layout.leadout);
}

// Reads the whole disc in uneven chunks (so reads straddle tracks, gaps and files) and compares
// every byte; returns the first mismatching LBA or -1.
inline long firstMismatch(tavik::DiscSource& source, const discgen::Image& image, uint32_t chunk = 7)
{
    std::vector<uint8_t> got(chunk * discgen::kSectorSize);
    uint8_t want[discgen::kSectorSize];
    for (uint32_t lba = 0; lba < image.leadout; lba += chunk) {
        const uint32_t n = std::min(chunk, image.leadout - lba);
        if (!source.readSectors(lba, n, got.data()))
            return lba;
        for (uint32_t i = 0; i < n; ++i) {
            discgen::expectedSector(image, lba + i, want);
            if (std::memcmp(want, got.data() + i * discgen::kSectorSize, discgen::kSectorSize) != 0)
                return lba + i;
        }
    }
    return -1;
}

} // namespace imagetest
