/*
 * Turns a raw table of contents into a DiscLayout and derives the database identities from it.
 * layoutOf takes the first and last track numbers from bytes 2 and 3, then reads one 8-byte entry
 * per track plus a lead-out entry. freedbId and accurateRipId sum over the tracks' start
 * addresses, and AccurateRipId formats the result as an entry name and path. trackSectors gives a
 * track's length and trims the session gap when audio is followed by data.
 */
#include "verify/disc_ids.h"

#include <cstdio>

namespace vlr::verify {

namespace {

// 150 sectors are 2 seconds at 75 sectors per second; adding them to a logical address gives the
// absolute one.
constexpr uint32_t kLeadInSectors = 150;
constexpr uint32_t kSessionGap = 11400; // lead-out + lead-in + pregap between two sessions

uint32_t digitSum(uint32_t n)
{
    uint32_t sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t { p[0] } << 24 | uint32_t { p[1] } << 16 | uint32_t { p[2] } << 8 | p[3];
}

} // namespace

std::optional<DiscLayout> layoutOf(const DiscToc& toc)
{
    const uint32_t first = toc.bytes[2];
    const uint32_t last = toc.bytes[3];
    // Track numbers must run upward from at least 1 to at most 99.
    if (first < 1 || last < first || last > 99)
        return std::nullopt;
    DiscLayout disc;
    // Runs one entry past the last track, and that extra entry is the lead-out; tracks 1..10 read
    // entries 0..10.
    for (uint32_t n = 0; n <= last - first + 1; ++n) {
        // Each entry is 8 bytes after a 4-byte header. d[1] holds the control bits, d[2] the track
        // number, and d[4..7] the big-endian address.
        const uint8_t* d = toc.bytes + 4 + 8 * n;
        const uint32_t start = bigEndian(d + 4);
        // Start addresses must strictly increase, the lead-out included.
        if (!disc.tracks.empty() && start <= disc.tracks.back().start)
            return std::nullopt;
        if (n == last - first + 1) {
            if (d[2] != 0xAA)
                return std::nullopt;
            disc.leadout = start;
        } else {
            if (d[2] != first + n)
                return std::nullopt;
            // A clear control bit 0x04 marks an audio track.
            disc.tracks.push_back({ first + n, start, (d[1] & 0x04) == 0 });
        }
    }
    return disc;
}

std::vector<size_t> audioTrackIndexes(const DiscLayout& disc)
{
    std::vector<size_t> audio;
    for (size_t i = 0; i < disc.tracks.size(); ++i)
        if (disc.tracks[i].audio)
            audio.push_back(i);
    return audio;
}

uint32_t freedbId(const DiscLayout& disc)
{
    if (disc.tracks.empty())
        return 0;
    uint32_t n = 0;
    for (const auto& t : disc.tracks)
        n += digitSum((t.start + kLeadInSectors) / 75);
    const uint32_t seconds
        = (disc.leadout + kLeadInSectors) / 75 - (disc.tracks.front().start + kLeadInSectors) / 75;
    // The sum mod 255 goes in the top byte, the length in seconds in the next 16 bits, and the
    // track count in the low byte.
    return (n % 255) << 24 | seconds << 8 | static_cast<uint32_t>(disc.tracks.size());
}

AccurateRipId accurateRipId(const DiscLayout& disc)
{
    AccurateRipId id;
    uint32_t k = 0;
    for (const auto& t : disc.tracks) {
        if (!t.audio)
            continue;
        ++k;
        id.id1 += t.start;
        // A start of 0 counts as 1. For example, audio at 0 and 1000 with lead-out 5000 gives id1
        // = 6000 and id2 = 1 + 2000 + 15000 = 17001.
        id.id2 += (t.start > 0 ? t.start : 1) * k;
    }
    id.audioTracks = k;
    id.id1 += disc.leadout;
    id.id2 += disc.leadout * (k + 1);
    id.freedb = freedbId(disc);
    return id;
}

std::string AccurateRipId::name() const
{
    char text[64];
    std::snprintf(text, sizeof text, "dBAR-%03u-%08x-%08x-%08x", audioTracks, id1, id2, freedb);
    return text;
}

std::string AccurateRipId::path() const
{
    char dirs[8];
    // Uses the last, second-last and third-last hex digits of id1, in that order. The 6 characters
    // and the terminator fit in 8 bytes.
    std::snprintf(dirs, sizeof dirs, "%x/%x/%x/", id1 & 0xF, id1 >> 4 & 0xF, id1 >> 8 & 0xF);
    return dirs + name() + ".bin";
}

uint32_t trackSectors(const DiscLayout& disc, size_t index)
{
    // An index out of range gives 0.
    if (index >= disc.tracks.size())
        return 0;
    const uint32_t start = disc.tracks[index].start;
    if (index + 1 == disc.tracks.size())
        return disc.leadout - start;
    const auto& next = disc.tracks[index + 1];
    // Audio at 0 followed by data at 200000 gives 188600 sectors. A gap of 11400 or less is left
    // whole.
    uint32_t end = next.start;
    // An audio track followed by data is the end of the audio session of an enhanced CD.
    if (disc.tracks[index].audio && !next.audio && end - start > kSessionGap)
        end -= kSessionGap;
    return end - start;
}

} // namespace vlr::verify
