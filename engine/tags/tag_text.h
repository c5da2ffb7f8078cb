// Tag values from outside (servers, disc text, other files) made fit for a tag, and the number formats
// tags share.
#pragma once

#include "tags/tag_set.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vlr::tagtext {

// Valid UTF-8 without control characters (C0, DEL, C1; a tab or line break becomes a blank), no blanks
// at either end, at most maxBytes bytes and never a split character. Bytes that are not UTF-8 become U+FFFD.
std::string clean(std::string_view text, size_t maxBytes = 1024);

// "YYYY", "YYYY-MM" or "YYYY-MM-DD" (cleaned), else empty.
std::string date(std::string_view text);

// The whole TagSet through the rules above; numbers outside 1..999 become 0, a cover that is not a JPEG or
// PNG (by its first bytes) or is larger than maxCoverBytes is dropped, its MIME type taken from the bytes.
TagSet sanitised(const TagSet& tags);
constexpr size_t maxCoverBytes = 16u << 20;

// "image/jpeg", "image/png", or empty when the bytes are neither.
std::string imageMime(const std::vector<uint8_t>& bytes);

// ReplayGain texts as players read them: "-6.54 dB" and "0.987654" (always with a point).
std::string gainText(double db);
std::string peakText(double peak);
// Parses those texts ("dB" optional, leading '+' allowed); nullopt when it is no number.
std::optional<double> parseNumber(std::string_view text);
// REPLAYGAIN_TRACK_GAIN/_PEAK and REPLAYGAIN_ALBUM_GAIN/_PEAK, as the formats with text fields keep them,
// read into t through value(key); a pair with either half missing or unreadable is left out.
void readGains(const std::function<std::string(const char*)>& value, TagSet& t);

// "3" or "3/12" -> 3 and 12 (0 when absent or unreadable).
void parsePair(std::string_view text, int& number, int& total);
std::string pairText(int number, int total);

} // namespace vlr::tagtext
