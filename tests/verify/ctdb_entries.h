// CUETools database replies for the tests' own discs, worked out straight from the definition with zlib
// (CRC-32 over little-endian PCM; the audio area's first 5880 and last 5880 + N mod 5880 samples left
// out), not through the engine's classes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace verifytest {

struct CtdbSums {
    uint32_t disc = 0;
    std::vector<uint32_t> tracks;
};

// pcm: the audio area from the first audio track's INDEX 01 on; trackSamples: each audio track's length.
inline CtdbSums ctdbSums(const std::vector<uint8_t>& pcm, const std::vector<uint64_t>& trackSamples)
{
    uint64_t n = 0;
    for (uint64_t s : trackSamples)
        n += s;
    const uint64_t head = 5880, tail = 5880 + n % 5880;
    auto crc = [&pcm](uint64_t a, uint64_t b) {
        return static_cast<uint32_t>(crc32(0, pcm.data() + a * 4, static_cast<uInt>((b - a) * 4)));
    };
    CtdbSums sums;
    sums.disc = crc(head, n - tail);
    uint64_t start = 0;
    for (size_t k = 0; k < trackSamples.size(); ++k) {
        const uint64_t end = start + trackSamples[k];
        sums.tracks.push_back(crc(k == 0 ? head : start, k + 1 == trackSamples.size() ? n - tail : end));
        start = end;
    }
    return sums;
}

inline std::string hex8(uint32_t v)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

inline std::string ctdbEntry(int id, const CtdbSums& sums, uint32_t confidence, const std::string& toc)
{
    std::string crcs;
    for (uint32_t c : sums.tracks)
        crcs += (crcs.empty() ? "" : " ") + hex8(c);
    return " <entry id=\"" + std::to_string(id) + "\" crc32=\"" + hex8(sums.disc) + "\" confidence=\""
        + std::to_string(confidence) + "\" npar=\"16\" stride=\"5880\" hasparity=\"/parity/"
        + std::to_string(id) + "\" syndrome=\"AAAA\" trackcrcs=\"" + crcs + "\" toc=\"" + toc + "\"/>\n";
}

inline std::string ctdbReply(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ctdb xmlns=\"http://db.cuetools.net/ns/mmd-1.0#\" "
           "xmlns:ext=\"http://db.cuetools.net/ns/ext-1.0#\">\n"
        + entries + "</ctdb>\n";
}

} // namespace verifytest
