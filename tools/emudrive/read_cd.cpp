// READ CD (0xBE): sectors as a drive delivers them, with its read offset, its cache, its reading speed
// and the faults the description names, plus C2 error pointers and the Q sub-channel on request.
#include "drive.h"

#include <algorithm>
#include <cstring>

namespace emudrive {

namespace {

// Each stereo sample is four bytes, so a sample count times four gives a byte offset into a
// sector.
constexpr uint32_t kSamples = kSector / 4; // stereo samples per sector

// True when some range covers lba and is still active on this read. A times of zero keeps a range
// active on every read; otherwise only reads numbered 1 to times hit. So a range with times 2
// fails the first two reads of a sector and spares the third.
bool hits(const std::vector<FaultRange>& ranges, uint32_t lba, uint32_t readNo)
{
    for (const FaultRange& r : ranges)
        if (r.covers(lba) && (r.times == 0 || readNo <= r.times))
            return true;
    return false;
}

// Builds a failed result carrying the sense key, ASC and ASCQ, with both trailing fields zero.
CommandResult check(uint8_t key, uint8_t asc, uint8_t ascq)
{
    return { false, { key, asc, ascq }, 0, 0 };
}

} // namespace

// Fetches one sector from the simulated disc and bypasses the cache. physicalReads_ counts the
// reads of each sector starting from 1, and that number drives every fault range and the jitter
// and burst patterns. An unreadable sector comes back as zeros with readable false. A data sector
// comes back as stored, with no offset or faults. An audio sector is rebuilt from the sample
// stream with the read offset applied.
void Drive::physicalRead(uint32_t lba, uint8_t data[kSector], uint8_t c2[294], bool& readable)
{
    // C2 pointers start clear, so only a flagged burst below sets any of them.
    std::memset(c2, 0, 294);
    const uint32_t readNo = ++physicalReads_[lba];
    readable = !hits(desc_.unreadable, lba, readNo);
    if (!readable) {
        std::memset(data, 0, kSector);
        return;
    }
    if (!disc_->isAudio(lba)) {
        disc_->sector(lba, data);
        return;
    }
    // The drive's stream of samples starts `offset` samples early; jitter reads from a place a few
    // samples off, a little differently each time.
    int64_t from = static_cast<int64_t>(lba) * kSamples - desc_.readOffset;
    if (hits(desc_.jitter, lba, readNo))
        from += (readNo % 2 ? 1 : -1) * static_cast<int64_t>(1 + readNo % 3);
    uint8_t raw[kSector];
    // Copies in runs that stay inside one disc sector, because a shifted window straddles two
    // neighbours.
    for (uint32_t done = 0; done < kSamples;) {
        const int64_t at = from + done;
        // Floor division, so a negative position lands in the sector before it: at = -5 gives
        // sector -1 and within = kSamples - 5.
        const int64_t sector = at >= 0 ? at / kSamples : (at - kSamples + 1) / kSamples;
        const auto within = static_cast<uint32_t>(at - sector * kSamples);
        const uint32_t n = std::min(kSamples - within, kSamples - done);
        // Positions before the start, at or after the lead-out, or inside a data sector read as
        // silence.
        const bool audio
            = sector >= 0 && sector < disc_->leadout() && disc_->isAudio(static_cast<uint32_t>(sector));
        if (audio && disc_->sector(static_cast<uint32_t>(sector), raw))
            std::memcpy(data + done * 4, raw + within * 4, n * 4);
        else
            std::memset(data + done * 4, 0, n * 4);
        done += n;
    }
    const bool flagged = hits(desc_.c2Errors, lba, readNo);
    if (flagged || hits(desc_.flaky, lba, readNo)) {
        // A burst of wrong bytes, somewhere else on each read.
        const uint32_t start = (lba * 37 + readNo * 211) % (kSector - 400);
        for (uint32_t i = start; i < start + 300; ++i) {
            // OR with 1 keeps the XOR mask nonzero, so every byte in the burst changes.
            data[i] ^= static_cast<uint8_t>(0x5A + i * 13 + readNo * 29) | 1;
            if (flagged)
                c2[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
    }
}

// Returns the sector from the cache when present; otherwise it reads the sector physically and
// caches it. A hit replays the stored bytes, C2 pointers and readability, so jitter, bursts and
// failures repeat unchanged. physicalReads_ does not advance until the entry is evicted.
bool Drive::readSector(uint32_t lba, uint8_t data[kSector], uint8_t c2[294])
{
    for (const Cached& c : cache_)
        if (c.lba == lba) {
            std::memcpy(data, c.data.data(), kSector);
            std::memcpy(c2, c.c2.data(), 294);
            return c.readable;
        }
    bool readable = false;
    physicalRead(lba, data, c2, readable);
    // A cacheSectors of zero turns caching off. Otherwise the oldest entry is dropped first, and
    // hits do not move an entry, so eviction follows read order alone.
    if (desc_.cacheSectors) {
        cache_.push_back({ lba, std::vector<uint8_t>(data, data + kSector),
            std::vector<uint8_t>(c2, c2 + 294), readable });
        while (cache_.size() > desc_.cacheSectors)
            cache_.pop_front();
    }
    return readable;
}

// Returns the microseconds needed to read the given number of sectors. The requested speed applies
// when it is lower than the drive's or the drive has none, and a speed of zero means no delay.
// With speed 4 and 8 sectors: 8 * 1000000 / 4 = 2000000.
uint64_t Drive::readTime(uint32_t sectors) const
{
    uint32_t speed = desc_.speed;
    if (requestedSpeed_ && (!speed || requestedSpeed_ < speed))
        speed = requestedSpeed_;
    return speed ? uint64_t { sectors } * 1000000 / speed : 0;
}

// Checks the CDB, then handles each sector in turn: it validates the sector type and builds the
// requested main-channel parts, C2 field and sub-channel. It stops before the first sector that
// would overrun length, so transferred covers whole sectors only. head_ follows the last sector
// read, and delayUs counts only sectors that had to be read physically.
CommandResult Drive::readCd(const uint8_t* cdb, uint8_t* out, size_t length)
{
    // Expected sector type: 1 accepts only audio sectors, 2 and above only data sectors, and 0
    // accepts any.
    const int type = (cdb[1] >> 2) & 7;
    const auto lba32 = static_cast<int32_t>(
        static_cast<uint32_t>(cdb[2]) << 24 | static_cast<uint32_t>(cdb[3]) << 16 | cdb[4] << 8 | cdb[5]);
    const uint32_t count = static_cast<uint32_t>(cdb[6]) << 16 | cdb[7] << 8 | cdb[8];
    const uint8_t flags = cdb[9];
    // C2 mode 1 asks for the 294 pointer bytes and mode 2 adds a two-byte block error field. Mode
    // 3 is refused, as is any C2 request when the drive lacks C2.
    const int c2Mode = (flags >> 1) & 3;
    const int sub = cdb[10] & 7;
    // Sense key 0x05 with ASC 0x24 rejects the field. Sub-channel 1 is raw P-W, 2 is formatted Q,
    // and 4 is a 96-byte field that this code leaves all zero.
    if (c2Mode == 3 || (c2Mode && !desc_.c2) || (sub != 0 && sub != 1 && sub != 2 && sub != 4))
        return check(0x05, 0x24, 0x00);
    // The sum is taken in 64 bits so a large count cannot wrap past the lead-out check.
    if (lba32 < 0 || static_cast<uint64_t>(lba32) + count > disc_->leadout())
        return check(0x05, 0x21, 0x00); // logical block address out of range
    const auto lba = static_cast<uint32_t>(lba32);
    const size_t c2Size = c2Mode == 1 ? 294 : c2Mode == 2 ? 296 : 0;
    const size_t subSize = sub == 2 ? 16 : sub ? 96 : 0;

    size_t at = 0;
    uint32_t physical = 0;
    CommandResult result;
    uint8_t data[kSector], c2[294], raw[kSector];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t s = lba + i;
        const bool audio = disc_->isAudio(s);
        if ((type == 1 && !audio) || (type >= 2 && audio))
            return check(0x05, 0x64, 0x00); // illegal mode for this track
        if (!disc_->sector(s, raw))
            return check(0x03, 0x02, 0x00); // between sessions: nothing to find
        // Main channel: a whole audio sector, or the data sector's parts that were asked for.
        std::vector<std::pair<size_t, size_t>> parts;
        if (audio) {
            // Any main-channel bit in 0xF8 returns the whole audio sector, since audio sectors are
            // not split into fields.
            if (flags & 0xF8)
                parts.emplace_back(0, kSector);
        } else {
            const bool mode2 = disc_->trackAt(s)->mode == 2;
            if (flags & 0x80)
                parts.emplace_back(0, 12);
            if (flags & 0x20)
                parts.emplace_back(12, 4);
            if (flags & 0x10)
                parts.emplace_back(16, mode2 ? 2336 : 2048);
            // Mode 1 keeps its EDC/ECC at byte 2064. In mode 2 the user data run already reaches
            // the sector's end, so this bit adds nothing.
            if ((flags & 0x08) && !mode2)
                parts.emplace_back(2064, 288);
        }
        size_t mainSize = 0;
        for (const auto& p : parts)
            mainSize += p.second;
        // A sector that does not fit whole ends the transfer without an error.
        if (at + mainSize + c2Size + subSize > length)
            break;
        const bool cached
            = std::any_of(cache_.begin(), cache_.end(), [&](const Cached& c) { return c.lba == s; });
        // Counted before reading, so a failing sector's time is included in the error's delay.
        physical += cached ? 0 : 1;
        if (!readSector(s, data, c2)) {
            head_ = s;
            CommandResult error = check(0x03, 0x11, 0x00); // unrecovered read error
            error.delayUs = readTime(physical);
            return error;
        }
        for (const auto& [from, size] : parts) {
            std::memcpy(out + at, data + from, size);
            at += size;
        }
        // The block error byte is the OR of all pointer bytes, so it is nonzero when any byte was
        // flagged. It is followed by a zero pad and comes ahead of the pointers.
        if (c2Size == 296) {
            uint8_t any = 0;
            for (int k = 0; k < 294; ++k)
                any |= c2[k];
            out[at++] = any;
            out[at++] = 0;
        }
        if (c2Size) {
            std::memcpy(out + at, c2, 294);
            at += 294;
        }
        if (subSize) {
            uint8_t q[12];
            disc_->qSubchannel(s, q);
            if (sub == 2) {
                std::memcpy(out + at, q, 12);
                std::memset(out + at + 12, 0, 4);
            } else {
                // Raw P-W: one byte per symbol, P in bit 7 (set in a pause), Q in bit 6, R-W empty.
                const bool pause = disc_->position(s).index == 0;
                for (int k = 0; k < 96; ++k) {
                    // Q bits are taken most significant first, 8 per byte, so the 12 Q bytes give
                    // exactly 96 symbols. For sub 4 both bits stay clear.
                    const bool qBit = sub == 1 && (q[k / 8] >> (7 - k % 8)) & 1;
                    out[at + k] = static_cast<uint8_t>((sub == 1 && pause ? 0x80 : 0) | (qBit ? 0x40 : 0));
                }
            }
            at += subSize;
        }
        head_ = s;
    }
    result.delayUs = readTime(physical);
    result.transferred = at;
    return result;
}

} // namespace emudrive
