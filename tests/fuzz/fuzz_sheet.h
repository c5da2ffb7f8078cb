// Cue and .toc sheets: the input is the sheet, read through the same door as a drive mapped to an image,
// beside small bins it may name. A sheet that opens is then read everywhere its table points.
#pragma once

#include "disc_source.h"
#include "fuzz_support.h"
#include "mmc_toc.h"

#include <vector>

namespace fuzz {

inline void prepareBins()
{
    static const bool done = [] {
        // a.bin: ten whole sectors; b.bin: three and a half (a cut last sector); empty.bin: none.
        std::vector<uint8_t> bytes(10 * 2352);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        putFile("a.bin", bytes.data(), bytes.size());
        putFile("b.bin", bytes.data(), 3 * 2352 + 1176);
        putFile("empty.bin", bytes.data(), 0);
        return true;
    }();
    (void)done;
}

inline void openSheet(const char* name, const uint8_t* data, size_t size)
{
    prepareBins();
    const std::string path = putFile(name, data, size);
    tavik::OpenError error;
    const auto source = tavik::openImage(path, error);
    if (!source)
        return;
    const tavik::DiscLayout& layout = source->layout();
    uint8_t toc[804];
    tavik::buildMmcToc(layout, toc, sizeof toc);
    std::vector<uint8_t> sectors(3 * 2352);
    auto readAt = [&](uint32_t lba) { source->readSectors(lba, 3, sectors.data()); };
    for (const tavik::TocTrack& track : layout.tracks) {
        readAt(track.lba);
        if (track.lba > 0)
            readAt(track.lba - 1);
    }
    if (layout.leadout > 0)
        readAt(layout.leadout - 1);
    readAt(layout.leadout);
}

} // namespace fuzz
