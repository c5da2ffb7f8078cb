#include "meta/cdtext_provider.h"

#include "meta/musicbrainz_id.h"

#include "tavik_text.h"

#include <memory>

namespace vlr::meta {

namespace {

struct TextFree {
    void operator()(TVK_DISCTEXT* t) const { TVK_FreeDiscText(t); }
};

} // namespace

LookupResult CdTextProvider::lookup(const DiscQuery& disc, const std::atomic<bool>&)
{
    LookupResult result;
    if (!disc.drive)
        return result;
    const std::unique_ptr<TVK_DISCTEXT, TextFree> text(TVK_ReadDiscText(disc.drive));
    if (!text)
        return result;
    auto get = [&](int track, int32_t field) { return cleanText(TVK_GetDiscText(text.get(), track, field)); };
    DiscMetadata d;
    d.source = Source::CdText;
    d.album = get(0, TVK_TEXT_TITLE);
    d.albumArtist = get(0, TVK_TEXT_PERFORMER);
    d.genre = get(0, TVK_TEXT_GENRE);
    d.catalog = get(0, TVK_TEXT_CATALOG);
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
    }
    result.candidates.push_back(std::move(d));
    return result;
}

} // namespace vlr::meta
