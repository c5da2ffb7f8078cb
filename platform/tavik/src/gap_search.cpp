#include "gap_search.h"

#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>

namespace tavik {

namespace {

uint16_t crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

uint32_t fromBcd(uint8_t v)
{
    return (v >> 4) * 10u + (v & 15u);
}

// Frames without a position (ADR 2 or 3, about one in a hundred) are skipped by trying the next ones.
bool positionNear(CdIo_t* cdio, uint32_t lba, uint32_t limit, QPosition& out)
{
    for (uint32_t at = lba; at < limit && at < lba + 4; ++at)
        if (readQPosition(cdio, at, out))
            return true;
    return false;
}

} // namespace

bool readQPosition(CdIo_t* cdio, uint32_t lba, QPosition& out)
{
    // Raw P-W sub-channel (the form every drive that reads sub-channel data offers): Q is bit 6 of
    // each of the 96 bytes. Any sector type, whole (sync, headers, user data, EDC/ECC: 2352 bytes for
    // audio and data alike), since the pregap after a data track may still be in the data track's mode.
    uint8_t buffer[2352 + 96];
    if (mmc_read_cd(
            cdio, buffer, static_cast<lsn_t>(lba), 0, false, true, 3, true, true, 0, 1, sizeof buffer, 1)
        != DRIVER_OP_SUCCESS)
        return false;
    uint8_t q[12] = {};
    for (int i = 0; i < 96; ++i)
        if (buffer[2352 + i] & 0x40)
            q[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    if ((q[0] & 0x0F) != 1 || crc16(q, 10) != (q[10] << 8 | q[11]))
        return false;
    out.track = fromBcd(q[1]);
    out.index = fromBcd(q[2]);
    return true;
}

void findPregaps(CdIo_t* cdio, std::vector<TocTrack>& tracks)
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        TocTrack& t = tracks[i];
        const uint32_t floor = i == 0 ? 0 : tracks[i - 1].lba + 1;
        if (t.data || t.lba <= floor)
            continue;
        auto inGap = [&](uint32_t lba) {
            QPosition q;
            return positionNear(cdio, lba, t.lba, q) && q.track == t.number && q.index == 0;
        };
        if (!inGap(t.lba - 1))
            continue;
        // Widen backwards until a sector outside the gap, then halve: the gap's first sector.
        uint32_t inside = t.lba - 1, step = 1, outside = floor;
        bool bounded = false;
        while (inside > floor) {
            const uint32_t probe = inside > floor + step ? inside - step : floor;
            if (!inGap(probe)) {
                outside = probe;
                bounded = true;
                break;
            }
            inside = probe;
            step *= 2;
        }
        if (bounded) {
            while (inside - outside > 1) {
                const uint32_t middle = outside + (inside - outside) / 2;
                (inGap(middle) ? inside : outside) = middle;
            }
        }
        t.index0 = inside;
    }
}

} // namespace tavik
