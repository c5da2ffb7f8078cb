/*
 * Text helpers shared by the tag readers and writers. clean() turns arbitrary bytes into bounded,
 * valid UTF-8 without control characters. date(), imageMime() and sanitised() apply the TagSet's
 * rules before a write. The number helpers convert track pairs and ReplayGain values between
 * numbers and the text that tags hold. sanitised() is built on clean() and date(), and readers
 * pass the texts they find through clean() as well, so both directions keep the same limits.
 */
#include "tags/tag_text.h"

#include <charconv>
#include <cstring>

namespace vlr::tagtext {

namespace {

// Length of the UTF-8 sequence at text[at], or 0 when it is not a valid, shortest-form character.
size_t sequenceLength(std::string_view text, size_t at, char32_t& cp)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are refused outright. The first two could only start
    // overlong two-byte forms, and the rest would start code points above 0x10FFFF.
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    // Forms longer than needed are rejected: E0 80 80 decodes to 0 in 3 bytes and gives 0. UTF-16
    // surrogates are rejected as well.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : length;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string fixed(double value, int precision)
{
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // The result is empty when to_chars fails, which happens when the text does not fit in 64
    // bytes.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

} // namespace

std::string clean(std::string_view text, size_t maxBytes)
{
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        size_t length = sequenceLength(text, at, cp);
        std::string_view piece = text.substr(at, length);
        // An invalid byte becomes U+FFFD and the scan moves on by one byte, so one bad byte never
        // swallows the valid text after it.
        if (length == 0) {
            piece = "\xEF\xBF\xBD";
            length = 1;
        } else if (cp == '\t' || cp == '\n' || cp == '\r') {
            piece = " ";
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            piece = {};
        }
        // The loop stops before the first piece that would not fit, so the cut never splits a
        // character and out never exceeds maxBytes.
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        at += length;
    }
    // Leading and trailing spaces are trimmed; text of only spaces or controls becomes empty.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') + 1 - first);
}

std::string date(std::string_view text)
{
    const std::string t = clean(text, 32);
    // Only the shape is checked: YYYY, YYYY-MM or YYYY-MM-DD. "2021-03" passes, while "2021/03" or
    // "21" give an empty year.
    const bool ok = (t.size() == 4 && allDigits(t))
        || (t.size() == 7 && allDigits(t.substr(0, 4)) && t[4] == '-' && allDigits(t.substr(5)))
        || (t.size() == 10 && allDigits(t.substr(0, 4)) && t[4] == '-' && allDigits(t.substr(5, 2))
            && t[7] == '-' && allDigits(t.substr(8)));
    return ok ? t : std::string();
}

std::string imageMime(const std::vector<uint8_t>& bytes)
{
    // The type comes from the leading signature bytes alone; anything else gives an empty mime.
    static const uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF };
    static const uint8_t png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (bytes.size() >= sizeof jpeg && std::memcmp(bytes.data(), jpeg, sizeof jpeg) == 0)
        return "image/jpeg";
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0)
        return "image/png";
    return {};
}

TagSet sanitised(const TagSet& in)
{
    TagSet t;
    t.album = clean(in.album);
    t.albumArtist = clean(in.albumArtist);
    t.title = clean(in.title);
    t.artist = clean(in.artist);
    // Numbers outside 1..999 become 0, meaning unknown.
    const auto number = [](int n) { return n >= 1 && n <= 999 ? n : 0; };
    t.trackNumber = number(in.trackNumber);
    t.trackTotal = number(in.trackTotal);
    t.discNumber = number(in.discNumber);
    t.discTotal = number(in.discTotal);
    t.year = date(in.year);
    t.genre = clean(in.genre, 256);
    t.isrc = clean(in.isrc, 32);
    t.catalog = clean(in.catalog, 64);
    t.catalogNumber = clean(in.catalogNumber, 64);
    for (auto [to, from] : { std::pair { &t.mbReleaseId, &in.mbReleaseId },
             { &t.mbReleaseGroupId, &in.mbReleaseGroupId }, { &t.mbRecordingId, &in.mbRecordingId },
             { &t.mbTrackId, &in.mbTrackId }, { &t.mbAlbumArtistId, &in.mbAlbumArtistId },
             { &t.mbDiscId, &in.mbDiscId }, { &t.freedbId, &in.freedbId } })
        *to = clean(*from, 64);
    // The mime is derived from the bytes, and the incoming coverMime is not used. A cover that is
    // not JPEG or PNG, or is larger than maxCoverBytes, is dropped together with its mime.
    const std::string mime = imageMime(in.cover);
    if (!mime.empty() && in.cover.size() <= maxCoverBytes) {
        t.cover = in.cover;
        t.coverMime = mime;
    }
    // ReplayGain values are copied as they are.
    t.trackGain = in.trackGain;
    t.albumGain = in.albumGain;
    return t;
}

std::string gainText(double db)
{
    return fixed(db, 2) + " dB";
}

std::string peakText(double peak)
{
    return fixed(peak, 6);
}

std::optional<double> parseNumber(std::string_view text)
{
    // Leading spaces and one '+' are skipped, since from_chars accepts neither.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Nothing read, or a number out of a double's range, gives nullopt.
    if (result.ec != std::errc() || result.ptr == text.data())
        return std::nullopt;
    std::string_view rest(result.ptr, text.data() + text.size() - result.ptr);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    // After the number only spaces and a "dB" unit in one of three spellings may follow. "-6.54
    // dB" reads -6.54, "0.98" reads 0.98, and "6 dBx" reads nothing.
    if (!rest.empty() && rest != "dB" && rest != "db" && rest != "DB")
        return std::nullopt;
    return value;
}

// value maps a key to the text stored under it. A pair is set only when both gain and peak parse;
// otherwise the existing pair is kept.
void readGains(const std::function<std::string(const char*)>& value, TagSet& t)
{
    const auto gain = [&](const char* gainKey, const char* peakKey) -> std::optional<ReplayGain> {
        const auto g = parseNumber(value(gainKey)), p = parseNumber(value(peakKey));
        return g && p ? std::optional(ReplayGain { *g, *p }) : std::nullopt;
    };
    if (auto g = gain("REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"))
        t.trackGain = g;
    if (auto g = gain("REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"))
        t.albumGain = g;
}

void parsePair(std::string_view text, int& number, int& total)
{
    const auto read = [](std::string_view t) {
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        int v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // Surrounding spaces are allowed, but any other leftover, or a value outside 1..999, gives
        // 0.
        return r.ec == std::errc() && r.ptr == t.data() + t.size() && v >= 1 && v <= 999 ? v : 0;
    };
    // " 3 / 12" gives 3 and 12, "3" gives 3 and 0, and "x/12" gives 0 and 12.
    const size_t slash = text.find('/');
    number = read(text.substr(0, slash));
    total = slash == std::string_view::npos ? 0 : read(text.substr(slash + 1));
}

std::string pairText(int number, int total)
{
    // A number of 0 or less gives "", so nothing is written. A total is added only when positive:
    // (3, 12) is "3/12" and (3, 0) is "3".
    if (number <= 0)
        return {};
    return total > 0 ? std::to_string(number) + "/" + std::to_string(total) : std::to_string(number);
}

} // namespace vlr::tagtext
