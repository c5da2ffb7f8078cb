// The tags of one audio file, format-neutral: what a rip or a conversion writes after the file is complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlr {

// A ReplayGain pair as players read it: gain in dB, peak as a linear sample ratio (1.0 = full scale).
struct ReplayGain {
    double gainDb = 0;
    double peak = 0;

    bool operator==(const ReplayGain&) const = default;
};

// Text is UTF-8; an empty text or a zero number means "unknown" and is not written.
struct TagSet {
    std::string album;
    std::string albumArtist;
    std::string title;
    std::string artist;
    int trackNumber = 0;
    int trackTotal = 0;
    int discNumber = 0;
    int discTotal = 0;
    std::string year; // "YYYY" or a date "YYYY-MM-DD"
    std::string genre;
    std::string isrc;
    std::string catalog; // the disc's barcode (UPC/EAN), which its media catalogue number (MCN) carries
    std::string catalogNumber; // the label's own catalogue number, e.g. "CDSTUMM 123"
    std::string mbReleaseId;
    std::string mbReleaseGroupId;
    std::string mbRecordingId;
    std::string mbTrackId;
    std::string mbAlbumArtistId;
    std::string mbDiscId;
    std::string freedbId; // 8 hex digits
    std::vector<uint8_t> cover; // front cover image, JPEG or PNG
    std::string coverMime; // "image/jpeg" or "image/png"
    std::optional<ReplayGain> trackGain;
    std::optional<ReplayGain> albumGain;

    bool operator==(const TagSet&) const = default;
};

enum class Id3Version { V23, V24 };

struct TagOptions {
    Id3Version id3Version = Id3Version::V23; // MP3 and the WAV id3 chunk
    bool id3v1 = false; // an ID3v1 tag at the end of an MP3 as well
    bool cover = true; // write the front cover when the set has one
};

} // namespace vlr
