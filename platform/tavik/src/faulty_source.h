// Wraps a disc so chosen sectors fail to read, as a scratched disc would.
#pragma once

#include "disc_source.h"

#include <cstring>
#include <utility>
#include <vector>

namespace tavik {

class FaultySource final : public DiscSource {
public:
    FaultySource(std::unique_ptr<DiscSource> inner, std::vector<std::pair<uint32_t, uint32_t>> bad)
        : inner_(std::move(inner))
        , bad_(std::move(bad))
    { }
    const DiscLayout& layout() const override { return inner_->layout(); }
    bool readSectors(uint32_t lba, uint32_t count, uint8_t* out) override
    {
        bool ok = true;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* sector = out + static_cast<size_t>(i) * 2352;
            if (isBad(lba + i)) {
                std::memset(sector, 0, 2352);
                ok = false;
            } else {
                ok &= inner_->readSectors(lba + i, 1, sector);
            }
        }
        return ok;
    }

private:
    bool isBad(uint32_t lba) const
    {
        for (auto [first, last] : bad_)
            if (lba >= first && lba <= last)
                return true;
        return false;
    }
    std::unique_ptr<DiscSource> inner_;
    std::vector<std::pair<uint32_t, uint32_t>> bad_;
};

} // namespace tavik
