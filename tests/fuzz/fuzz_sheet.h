// Cue and .toc sheets: the input is the sheet, read as a drive mapped to an image reads it, beside small
// bins it may name. A sheet that opens is then read everywhere its table points.
#pragma once

#include "disc_source.h"
#include "fuzz_support.h"
#include "mmc_toc.h"

#include <memory>
#include <new>
#include <string>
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

// The sheet's text goes to the reader in memory, with the bins' folder beside it (a file per input
// held the runs to a few hundred a second).
inline void openSheet(bool toc, const uint8_t* data, size_t size)
{
    prepareBins();
    std::string error;
    std::unique_ptr<tavik::DiscSource> source;
    try {
        source = tavik::sheetSource(
            std::string(reinterpret_cast<const char*>(data), size), scratch().string(), toc, error);
    } catch (const std::bad_alloc&) {
        return; // as openImage answers it: a reason, no crash
    }
    if (!source)
        return;
    const tavik::DiscLayout& layout = source->layout();
    uint8_t table[804];
    tavik::buildMmcToc(layout, table, sizeof table);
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
