// Wraps a disc so chosen sectors fail to read, as a scratched disc would, or read wrong without an
// error the first times, as a marginal one does.
#pragma once

#include "disc_source.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace tavik {

using SectorRanges = std::vector<std::pair<uint32_t, uint32_t>>;

class FaultySource final : public DiscSource {
public:
    // A flaky sector reads wrong this many times (each time differently), then right.
    static constexpr uint32_t kFlakyWrongReads = 2;

    FaultySource(std::unique_ptr<DiscSource> inner, SectorRanges bad, SectorRanges flaky = {})
        : inner_(std::move(inner))
        , bad_(std::move(bad))
        , flaky_(std::move(flaky))
    { }
    const DiscLayout& layout() const override { return inner_->layout(); }
    DiscText text() const override { return inner_->text(); }
    bool decodedAudio() const override { return inner_->decodedAudio(); }
    bool readSectors(uint32_t lba, uint32_t count, uint8_t* out) override
    {
        bool ok = true;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* sector = out + static_cast<size_t>(i) * 2352;
            if (contains(bad_, lba + i)) {
                std::memset(sector, 0, 2352);
                ok = false;
                continue;
            }
            ok &= inner_->readSectors(lba + i, 1, sector);
            if (contains(flaky_, lba + i)) {
                const uint32_t reads = ++reads_[lba + i];
                if (reads <= kFlakyWrongReads)
                    garble(sector, reads);
            }
        }
        return ok;
    }

private:
    static bool contains(const SectorRanges& ranges, uint32_t lba)
    {
        for (auto [first, last] : ranges)
            if (lba >= first && lba <= last)
                return true;
        return false;
    }
    // Flips low bits of every sample, differently on each read, so two wrong reads never agree.
    static void garble(uint8_t* sector, uint32_t read)
    {
        for (size_t b = 0; b < 2352; b += 2)
            sector[b] ^= static_cast<uint8_t>(0x11 * read);
    }
    std::unique_ptr<DiscSource> inner_;
    SectorRanges bad_;
    SectorRanges flaky_;
    std::map<uint32_t, uint32_t> reads_; // reads of each flaky sector so far
};

} // namespace tavik
