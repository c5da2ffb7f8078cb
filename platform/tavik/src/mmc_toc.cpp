/*
 * Turns a DiscLayout into a READ TOC format-0 answer after checking that it fits. The answer is a
 * 4-byte header (data length, first and last track) followed by one 8-byte descriptor per track
 * and one for the lead-out. It is built in a local buffer sized for the largest valid disc, then
 * copied into the caller's buffer, truncated or zero-padded to that buffer's size.
 */
#include "mmc_toc.h"

#include <algorithm>
#include <cstring>

namespace tavik {

std::string validateLayout(const DiscLayout& layout)
{
    const auto& t = layout.tracks;
    if (t.empty())
        return "no tracks";
    if (t.size() > 99)
        return "more than 99 tracks";
    // Because numbers must also be consecutive, checking the first and the last bounds every track
    // to 1..99.
    if (t.front().number < 1 || t.back().number > 99)
        return "track number outside 1..99";
    for (size_t i = 0; i < t.size(); ++i) {
        if (i > 0 && t[i].number != t[i - 1].number + 1)
            return "track numbers are not consecutive";
        if (i > 0 && t[i].lba <= t[i - 1].lba)
            return "track addresses go backwards";
    }
    if (layout.leadout <= t.back().lba)
        return "lead-out before the last track";
    return {};
}

bool buildMmcToc(const DiscLayout& layout, uint8_t* out, size_t size)
{
    // 804 = 4 + 8 × 100: the header plus 99 tracks and the lead-out.
    uint8_t toc[804] = {};
    if (!validateLayout(layout).empty()) {
        std::memset(out, 0, size);
        return false;
    }
    const size_t n = layout.tracks.size();
    // The length counts the bytes after the length field: 2 for first/last plus 8 per descriptor.
    // Ten tracks give 2 + 8 × 11 = 90.
    const uint16_t dataLength = static_cast<uint16_t>(2 + 8 * (n + 1));
    toc[0] = dataLength >> 8;
    toc[1] = dataLength & 0xFF;
    toc[2] = layout.tracks.front().number;
    toc[3] = layout.tracks.back().number;
    auto put = [&](size_t index, uint8_t control, uint8_t number, uint32_t lba) {
        uint8_t* d = toc + 4 + 8 * index;
        // Only the data flag feeds the control nibble (0x04); TocTrack::control is not used here.
        d[1] = static_cast<uint8_t>(0x10 | control); // ADR 1: position data
        d[2] = number;
        d[4] = lba >> 24;
        d[5] = (lba >> 16) & 0xFF;
        d[6] = (lba >> 8) & 0xFF;
        d[7] = lba & 0xFF;
    };
    for (size_t i = 0; i < n; ++i)
        put(i, layout.tracks[i].data ? 0x04 : 0x00, layout.tracks[i].number, layout.tracks[i].lba);
    put(n, layout.tracks.back().data ? 0x04 : 0x00, 0xAA, layout.leadout);
    std::memset(out, 0, size);
    // A buffer shorter than the answer receives a truncated answer and still gets true.
    std::memcpy(out, toc, std::min(size, sizeof toc));
    return true;
}

} // namespace tavik
