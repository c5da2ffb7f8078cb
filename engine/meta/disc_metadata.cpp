#include "meta/disc_metadata.h"

#include <algorithm>
#include <utility>

namespace vlr::meta {

namespace {

constexpr struct {
    Source source;
    const char* name;
} kSourceNames[] = {
    { Source::None, "none" },
    { Source::LocalStore, "local" },
    { Source::CdText, "cdtext" },
    { Source::MusicBrainz, "musicbrainz" },
    { Source::Cddb, "cddb" },
};

// Length of the UTF-8 sequence at text[i] and its code point; 0 when the bytes are not UTF-8.
size_t decodeOne(std::string_view text, size_t i, uint32_t& code)
{
    const auto c = static_cast<uint8_t>(text[i]);
    size_t extra;
    if (c < 0x80) {
        code = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + extra >= text.size())
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static const uint32_t kMinimum[] = { 0, 0x80, 0x800, 0x10000 };
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return extra + 1;
}

} // namespace

const char* sourceName(Source source)
{
    for (const auto& entry : kSourceNames)
        if (entry.source == source)
            return entry.name;
    return "none";
}

bool sourceFromName(const std::string& name, Source& source)
{
    for (const auto& entry : kSourceNames)
        if (name == entry.name && entry.source != Source::None) {
            source = entry.source;
            return true;
        }
    return false;
}

const TrackMetadata* DiscMetadata::track(int number) const
{
    for (const auto& t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

TrackMetadata* DiscMetadata::track(int number)
{
    return const_cast<TrackMetadata*>(std::as_const(*this).track(number));
}

std::string DiscMetadata::artistOf(int number) const
{
    const TrackMetadata* t = track(number);
    return t && !t->artist.empty() ? t->artist : albumArtist;
}

bool DiscMetadata::variousArtists() const
{
    return std::any_of(tracks.begin(), tracks.end(),
        [&](const TrackMetadata& t) { return !t.artist.empty() && t.artist != albumArtist; });
}

std::string cleanText(std::string_view text, size_t maxBytes)
{
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t length = decodeOne(text, i, code);
        std::string_view piece = text.substr(i, length);
        if (length == 0) {
            piece = "\xEF\xBF\xBD"; // a byte that is not UTF-8 shows as the replacement character
            length = 1;
        } else if (code == 0) {
            piece = {};
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
            piece = " ";
        }
        i += length;
        if (piece == " " && (out.empty() || out.back() == ' '))
            continue; // no leading or doubled blanks from controls
        if (out.size() + piece.size() > maxBytes)
            break;
        out.append(piece);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace vlr::meta
