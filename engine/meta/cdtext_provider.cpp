/*
 * Reads the disc's own text through the CD reader component and turns it into at most one
 * candidate. Album-level fields come from track 0, and per-track fields from each queried track
 * number, all passed through cleanText. A candidate is kept only when some album or track title or
 * performer is present, so catalog codes or ISRCs alone give nothing. Disc ids come from the table
 * of contents when they can be computed; otherwise the disc id stored in the text is lowercased
 * and used as the freedb id.
 */
#include "meta/cdtext_provider.h"

#include "meta/musicbrainz_id.h"

#include "tavik_text.h"

#include <cctype>
#include <memory>

namespace vlr::meta {

namespace {

// Deleter that lets the unique_ptr in lookup release the text block with the reader's own free
// function on every return path.
struct TextFree {
    void operator()(TVK_DISCTEXT* t) const { TVK_FreeDiscText(t); }
};

// "1994", "1994-05-02", "1994/05": the year when the text opens with one; else 0.
int yearOf(const std::string& date)
{
    // A fifth digit rejects the text, so "19945" is not read as 1994, while "1994-05-02" or
    // "1994/05" pass on to the digit check.
    if (date.size() < 4 || (date.size() > 4 && std::isdigit(static_cast<unsigned char>(date[4]))))
        return 0;
    int year = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(date[i])))
            return 0;
        year = year * 10 + (date[i] - '0');
    }
    // Four digits outside 1900..2999 count as unknown: "0123" gives 0.
    return year >= 1900 && year <= 2999 ? year : 0;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

LookupResult CdTextProvider::lookup(const DiscQuery& disc, const std::atomic<bool>&)
{
    LookupResult result;
    // Without a drive letter there is nothing to read; the empty result is neither failed nor
    // noted.
    if (!disc.drive)
        return result;
    const std::unique_ptr<TVK_DISCTEXT, TextFree> text(TVK_ReadDiscText(disc.drive));
    if (!text)
        return result;
    // Track 0 addresses the album-level entries; every value is cleaned before it is stored.
    auto get = [&](int track, int32_t field) { return cleanText(TVK_GetDiscText(text.get(), track, field)); };
    DiscMetadata d;
    d.source = Source::CdText;
    d.album = get(0, TVK_TEXT_TITLE);
    d.albumArtist = get(0, TVK_TEXT_PERFORMER);
    d.genre = get(0, TVK_TEXT_GENRE);
    d.catalog = get(0, TVK_TEXT_CATALOG);
    d.year = yearOf(get(0, TVK_TEXT_DATE));
    d.comment = get(0, TVK_TEXT_COMMENT);
    bool anyText = !d.album.empty() || !d.albumArtist.empty();
    for (const auto& t : disc.tracks) {
        TrackMetadata track;
        track.number = t.number;
        track.title = get(t.number, TVK_TEXT_TITLE);
        track.artist = get(t.number, TVK_TEXT_PERFORMER);
        track.composer = get(t.number, TVK_TEXT_SONGWRITER);
        track.isrc = get(t.number, TVK_TEXT_ISRC);
        anyText = anyText || !track.title.empty() || !track.artist.empty();
        d.tracks.push_back(std::move(track));
    }
    if (!anyText)
        return result; // codes alone name no album
    DiscIds ids;
    std::string error;
    if (discIdsFor(disc, ids, error)) {
        d.freedbId = ids.freedb;
        d.mbDiscId = ids.musicBrainz;
    } else {
        // The id the sheet's maker computed, when ours cannot be.
        d.freedbId = lower(get(0, TVK_TEXT_DISCID));
    }
    result.candidates.push_back(std::move(d));
    return result;
}

} // namespace vlr::meta
