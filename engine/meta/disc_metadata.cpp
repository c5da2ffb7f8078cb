/*
 * Maps Source values to their short names and back, finds tracks by number in a DiscMetadata, and
 * cleans outside text. cleanText walks the input one UTF-8 character at a time with decodeUtf8:
 * invalid bytes become the replacement character, NUL is dropped, and other controls become single
 * spaces. It stops before a character would pass maxBytes.
 */
#include "meta/disc_metadata.h"

#include "common/utf8.h"

#include <algorithm>
#include <utility>

namespace vlr::meta {

namespace {

// One table serves both directions so a name and its Source stay paired.
constexpr struct {
    Source source;
    const char* name;
} kSourceNames[] = {
    { Source::None, "none" },
    { Source::LocalStore, "local" },
    { Source::CdText, "cdtext" },
    { Source::MusicBrainz, "musicbrainz" },
    { Source::Cddb, "cddb" },
    { Source::Ctdb, "ctdb" },
};

} // namespace

const char* sourceName(Source source)
{
    for (const auto& entry : kSourceNames)
        if (entry.source == source)
            return entry.name;
    // A value not in the table reads as "none".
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
    // The const_cast only removes the const that as_const added to this non-const object.
    return const_cast<TrackMetadata*>(std::as_const(*this).track(number));
}

std::string DiscMetadata::artistOf(int number) const
{
    const TrackMetadata* t = track(number);
    return t && !t->artist.empty() ? t->artist : albumArtist;
}

bool DiscMetadata::variousArtists() const
{
    // Tracks without an artist count as the album artist and never make a compilation.
    return std::any_of(tracks.begin(), tracks.end(),
        [&](const TrackMetadata& t) { return !t.artist.empty() && t.artist != albumArtist; });
}

std::string cleanText(std::string_view text, size_t maxBytes)
{
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t length = decodeUtf8(text, i, code);
        std::string_view piece = text.substr(i, length);
        // A length of 0 marks a byte that does not start a character: that one byte is skipped and
        // the replacement character is written.
        if (length == 0) {
            piece = "\xEF\xBF\xBD"; // a byte that is not UTF-8 shows as the replacement character
            length = 1;
        } else if (code == 0) {
            piece = {};
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
            piece = " ";
        }
        i += length;
        // This holds for literal spaces too, so leading and repeated blanks collapse: "a\t\tb"
        // becomes "a b".
        if (piece == " " && (out.empty() || out.back() == ' '))
            continue; // no leading or doubled blanks from controls
        // Stopping rather than skipping cuts the text at the first character that does not fit,
        // never inside one.
        if (out.size() + piece.size() > maxBytes)
            break;
        out.append(piece);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace vlr::meta
