// Reading xmcd entries, the text form of a disc's CDDB record (store files and "cddb read" answers).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

inline constexpr int kMaxTracks = 99;
// A title longer than this is cut; the caller cuts again to what it shows.
inline constexpr size_t kMaxTitleBytes = 4096;

struct XmcdEntry {
    std::vector<uint32_t> offsets; // "# Track frame offsets:" (with the 150-frame lead-in), empty if none
    std::vector<std::string> discIds; // DISCID= values, lower case
    std::string discTitle; // DTITLE
    std::map<int, std::string> trackTitles; // TTITLEn by n, a value split over several lines joined
    std::string year; // DYEAR
    std::string genre; // DGENRE
    std::string extended; // EXTD, with its line breaks
};

// Takes LF or CRLF lines, UTF-8 or Latin-1 text. Never fails: what cannot be used is left out with a
// diagnostic. The texts come out as UTF-8 without control characters.
XmcdEntry parseXmcd(std::string_view text);

// One title per track, in track order (empty where the entry has none).
std::vector<std::string> titlesFor(const XmcdEntry& entry, size_t trackCount);

} // namespace quenby
