/*
 * Gives access by field name to a DiscRecord's metadata, album-level and per track. get and
 * getTrack return nullopt for an unknown name or an out-of-range track index. set and setTrack
 * return false in those cases and for numbers that do not parse. Text values are cleaned with a
 * per-field limit, so user edits get the same cleaning as outside sources.
 */
#include "meta/disc_record.h"

#include <charconv>

namespace vlr::meta {

namespace {

std::string number(int n)
{
    // 0 or a negative number renders as empty, the unknown of DiscMetadata.
    return n > 0 ? std::to_string(n) : std::string();
}

// "" is 0 (unknown); otherwise a plain number within limit.
bool readNumber(const std::string& text, int limit, int& out)
{
    // Empty text sets the field to unknown and succeeds.
    if (text.empty()) {
        out = 0;
        return true;
    }
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must parse: "12" with limit 999 gives 12, while "12x", "-1" or "1000" fail
    // and leave the field as it was.
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > limit)
        return false;
    out = n;
    return true;
}

} // namespace

std::optional<std::string> DiscRecord::get(const std::string& f) const
{
    const DiscMetadata& m = meta;
    if (f == "album")
        return m.album;
    if (f == "albumartist")
        return m.albumArtist;
    if (f == "year")
        return number(m.year);
    if (f == "genre")
        return m.genre;
    if (f == "disc")
        return number(m.discNumber);
    if (f == "disctotal")
        return number(m.discTotal);
    if (f == "catalog")
        return m.catalog;
    if (f == "catalognumber")
        return m.catalogNumber;
    if (f == "comment")
        return m.comment;
    // An unset source reads as empty rather than "none".
    if (f == "source")
        return m.source == Source::None ? std::string() : std::string(sourceName(m.source));
    if (f == "note")
        return m.releaseNote;
    if (f == "category")
        return m.cddbCategory;
    if (f == "musicbrainz_albumid")
        return m.mbReleaseId;
    if (f == "musicbrainz_releasegroupid")
        return m.mbReleaseGroupId;
    if (f == "musicbrainz_albumartistid")
        return m.mbAlbumArtistId;
    if (f == "musicbrainz_discid")
        return m.mbDiscId;
    if (f == "freedb_id")
        return m.freedbId;
    // error is a DiscRecord field, not metadata; set has no branch for it.
    if (f == "error")
        return error;
    return std::nullopt;
}

bool DiscRecord::set(const std::string& f, const std::string& value)
{
    DiscMetadata& m = meta;
    if (f == "year")
        return readNumber(value, 9999, m.year);
    if (f == "disc")
        return readNumber(value, 999, m.discNumber);
    if (f == "disctotal")
        return readNumber(value, 999, m.discTotal);
    // Fields not listed, among them the ids, source and note, cannot be set: the call returns
    // false.
    std::string* target = f == "album" ? &m.album
        : f == "albumartist"           ? &m.albumArtist
        : f == "genre"                 ? &m.genre
        : f == "catalog"               ? &m.catalog
        : f == "catalognumber"         ? &m.catalogNumber
        : f == "comment"               ? &m.comment
                                       : nullptr;
    // Comments are cleaned to at most 4096 bytes, the other texts to 1024.
    if (!target)
        return false;
    *target = cleanText(value, f == "comment" ? 4096 : 1024);
    return true;
}

std::optional<std::string> DiscRecord::getTrack(size_t index, const std::string& f) const
{
    if (index >= meta.tracks.size())
        return std::nullopt;
    const TrackMetadata& t = meta.tracks[index];
    // The track number is always given as digits, even 0, unlike the album-level numbers.
    if (f == "number")
        return std::to_string(t.number);
    if (f == "title")
        return t.title;
    if (f == "artist")
        return t.artist;
    if (f == "composer")
        return t.composer;
    if (f == "isrc")
        return t.isrc;
    if (f == "musicbrainz_recordingid")
        return t.mbRecordingId;
    if (f == "musicbrainz_trackid")
        return t.mbTrackId;
    return std::nullopt;
}

bool DiscRecord::setTrack(size_t index, const std::string& f, const std::string& value)
{
    if (index >= meta.tracks.size())
        return false;
    TrackMetadata& t = meta.tracks[index];
    // Only these four track fields are writable; the number and the MusicBrainz ids are read-only
    // here.
    std::string* target = f == "title" ? &t.title
        : f == "artist"                ? &t.artist
        : f == "composer"              ? &t.composer
        : f == "isrc"                  ? &t.isrc
                                       : nullptr;
    // An ISRC is cut to 12 bytes, its length; other texts to 1024.
    if (!target)
        return false;
    *target = cleanText(value, f == "isrc" ? 12 : 1024);
    return true;
}

} // namespace vlr::meta
