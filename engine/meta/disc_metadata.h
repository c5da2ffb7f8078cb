// What we know about a disc beyond its table of contents: album, artists, tracks, ids, cover.
// Every text is UTF-8 without control characters; an empty text or a zero number means unknown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::meta {

// Where a record came from. The numbers are part of the engine's exports: never renumber.
enum class Source : int {
    None = 0,
    LocalStore = 1,
    CdText = 2,
    MusicBrainz = 3,
    Cddb = 4,
    Ctdb = 5, // the CUETools database
};

const char* sourceName(Source source); // "local", "cdtext", "musicbrainz", "cddb", "ctdb", "none"
bool sourceFromName(const std::string& name, Source& source);

struct TrackMetadata {
    int number = 0; // the track's number on the disc
    std::string title;
    std::string artist; // empty: the album artist
    std::string composer; // CD-Text SONGWRITER
    std::string isrc; // 12 characters
    std::string mbRecordingId;
    std::string mbTrackId;
    std::string mbArtistId; // the first credited artist
};

struct CoverArt {
    std::string mime; // "image/jpeg" or "image/png"
    std::vector<uint8_t> bytes;
    bool empty() const { return bytes.empty(); }
};

struct DiscMetadata {
    Source source = Source::None;
    std::string album;
    std::string albumArtist;
    int year = 0;
    std::string genre;
    int discNumber = 0; // 1-based; with discTotal
    int discTotal = 0;
    std::string catalog; // media catalogue number (MCN / UPC-EAN), 13 digits: the barcode
    std::string catalogNumber; // the label's catalogue number (MusicBrainz label info)
    std::string comment; // the local store's EXTD
    std::string mbReleaseId;
    std::string mbReleaseGroupId;
    std::string mbAlbumArtistId;
    std::string mbDiscId; // 28 characters
    std::string freedbId; // 8 lower-case hex digits
    std::string cddbCategory; // where the local store files it
    std::string releaseNote; // how to tell releases apart: country, date, format, disambiguation
    std::vector<TrackMetadata> tracks; // in disc order
    CoverArt cover;

    // The track with that number, or null.
    const TrackMetadata* track(int number) const;
    TrackMetadata* track(int number);
    // The track's own artist, else the album artist.
    std::string artistOf(int number) const;
    // Tracks by different artists (a compilation).
    bool variousArtists() const;
};

// Drops C0/C1 controls and invalid UTF-8 and cuts to maxBytes without splitting a character: the one
// cleaning every text from outside gets before it enters a DiscMetadata.
std::string cleanText(std::string_view text, size_t maxBytes = 1024);

} // namespace vlr::meta
