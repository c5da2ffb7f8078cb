/*
 * Copies the disc's album fields, plus the given track's own fields, into one track's tag set.
 */
#include "meta/tags_for.h"

namespace vlr::meta {

TagSet tagsFor(const DiscMetadata& disc, int trackNumber)
{
    TagSet tags;
    tags.album = disc.album;
    tags.albumArtist = disc.albumArtist;
    tags.artist = disc.artistOf(trackNumber);
    tags.trackNumber = trackNumber;
    tags.trackTotal = static_cast<int>(disc.tracks.size());
    // Example: tracks numbered 2..12 give a total of 12 instead of the 11 entries.
    if (!disc.tracks.empty() && disc.tracks.front().number > 1)
        tags.trackTotal
            = disc.tracks.back().number; // numbering that does not start at 1 (a data track first)
    tags.discNumber = disc.discNumber;
    tags.discTotal = disc.discTotal;
    tags.year = disc.year > 0 ? std::to_string(disc.year) : std::string();
    tags.genre = disc.genre;
    tags.catalog = disc.catalog;
    tags.catalogNumber = disc.catalogNumber;
    tags.mbReleaseId = disc.mbReleaseId;
    tags.mbReleaseGroupId = disc.mbReleaseGroupId;
    tags.mbAlbumArtistId = disc.mbAlbumArtistId;
    tags.mbDiscId = disc.mbDiscId;
    tags.freedbId = disc.freedbId;
    // When the disc lists no such track, the title, ISRC and track ids stay empty.
    if (const TrackMetadata* t = disc.track(trackNumber)) {
        tags.title = t->title;
        tags.isrc = t->isrc;
        tags.mbRecordingId = t->mbRecordingId;
        tags.mbTrackId = t->mbTrackId;
    }
    // The cover bytes are copied into every track's tags.
    if (!disc.cover.empty()) {
        tags.cover = disc.cover.bytes;
        tags.coverMime = disc.cover.mime;
    }
    return tags;
}

} // namespace vlr::meta
