/*
 * Parses a CUETools database XML answer into metadata records in one pass of the verify module's
 * XML walker. Each depth-1 <metadata> element opens a Pending entry filled from its attributes,
 * and depth-2 children (track, label, release, coverart) add to the most recent entry while
 * inRecord is set. After the walk, entries whose track count differs from the disc's audio tracks,
 * or that overflowed 99 tracks, are dropped. The rest get a release note joined from their
 * releases, labels, disc position, disc name and origin.
 */
#include "meta/ctdb_metadata.h"

#include "meta/musicbrainz_reply.h"
#include "verify/ctdb_xml.h"

#include <charconv>

namespace vlr::meta {

namespace {

using vlr::verify::CtdbAttributes;

// A missing attribute reads as empty; a present one is cleaned and cut to maxBytes.
std::string text(const CtdbAttributes& a, const char* key, size_t maxBytes = 1024)
{
    const auto it = a.find(key);
    return it == a.end() ? std::string() : cleanText(it->second, maxBytes);
}

// 1..limit, else 0 (unknown).
int number(const CtdbAttributes& a, const char* key, int limit)
{
    // Read with a 16-byte cap; from_chars must consume the whole text, so "1999a" gives 0, and so
    // do 0, negatives and values above limit ("10000" for a year).
    const std::string s = text(a, key, 16);
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size() && n > 0 && n <= limit ? n : 0;
}

bool coverAddress(const std::string& url)
{
    // Only absolute http or https addresses of at most 1000 bytes without spaces, quotes,
    // backslashes or '#' are kept.
    return (url.starts_with("http://") || url.starts_with("https://")) && url.size() <= 1000
        && url.find_first_of(" \"\\#") == std::string::npos;
}

// One record as the walk builds it, with the pieces noteOf later joins; tooManyTracks marks a
// record that listed more than 99 tracks so it can be dropped.
struct Pending {
    CtdbRecord record;
    std::vector<std::string> labels, releases;
    std::string discName;
    bool tooManyTracks = false;
};

// Joins the non-empty pieces with ", " in this order: releases, labels, disc position, disc name,
// origin. Example: release "1999 GB", label "EMI 123", disc 1 of 2, origin musicbrainz gives "1999
// GB, EMI 123, disc 1 of 2, from musicbrainz".
std::string noteOf(const Pending& p)
{
    std::string note;
    auto add = [&](const std::string& piece) {
        if (!piece.empty())
            note += (note.empty() ? "" : ", ") + piece;
    };
    for (const auto& r : p.releases)
        add(r);
    for (const auto& l : p.labels)
        add(l);
    const DiscMetadata& d = p.record.disc;
    // The disc position is added only for sets of more than one disc with a known number.
    if (d.discTotal > 1 && d.discNumber)
        add("disc " + std::to_string(d.discNumber) + " of " + std::to_string(d.discTotal));
    add(p.discName);
    if (!p.record.origin.empty())
        add("from " + p.record.origin);
    // Cut through cleanText so the 1024-byte limit does not split a UTF-8 character.
    return note.size() > 1024 ? cleanText(note, 1024) : note;
}

} // namespace

std::optional<std::vector<CtdbRecord>> parseCtdbMetadata(
    std::string_view body, int trackCount, int firstTrack, std::string& error)
{
    std::vector<Pending> pending;
    bool inRecord = false;
    const bool walked = vlr::verify::walkCtdbXml(
        body,
        [&](size_t depth, const std::string& name, const CtdbAttributes& a, std::string&) {
            if (depth == 1) {
                // Every depth-1 element resets inRecord, so children of a non-metadata element, or
                // of records past kMaxCtdbRecords, are ignored.
                inRecord = name == "metadata" && pending.size() < kMaxCtdbRecords;
                if (!inRecord)
                    return true;
                Pending p;
                DiscMetadata& d = p.record.disc;
                d.source = Source::Ctdb;
                p.record.origin = text(a, "source", 32);
                d.albumArtist = text(a, "artist");
                d.album = text(a, "album");
                d.year = number(a, "year", 9999);
                d.discNumber = number(a, "discnumber", 999);
                d.discTotal = number(a, "disccount", 999);
                d.genre = text(a, "genre", 256);
                d.catalog = text(a, "barcode", 32);
                p.discName = text(a, "discname", 256);
                const std::string id = text(a, "id", 64);
                // The release id is kept only when the record came from MusicBrainz and the id has
                // MBID form.
                if (p.record.origin == "musicbrainz" && isMbid(id))
                    d.mbReleaseId = id;
                pending.push_back(std::move(p));
                return true;
            }
            if (depth != 2 || !inRecord)
                return true;
            // pending is not empty here: inRecord is set only in the callback that pushes an
            // entry.
            Pending& p = pending.back();
            DiscMetadata& d = p.record.disc;
            if (name == "track") {
                if (d.tracks.size() >= 99) {
                    p.tooManyTracks = true;
                    return true;
                }
                TrackMetadata t;
                // Tracks are numbered by position from firstTrack, not by any attribute: with
                // firstTrack 1 the third <track> becomes track 3.
                t.number = firstTrack + static_cast<int>(d.tracks.size());
                t.title = text(a, "name");
                t.artist = text(a, "artist");
                d.tracks.push_back(std::move(t));
            } else if (name == "label" && p.labels.size() < 4) {
                const std::string catno = text(a, "catno", 64);
                // Only the first label with a catalog number sets the disc's; every label still
                // adds to the note.
                if (d.catalogNumber.empty())
                    d.catalogNumber = catno;
                std::string label = text(a, "name", 128);
                if (!catno.empty())
                    label += (label.empty() ? "" : " ") + catno;
                if (!label.empty())
                    p.labels.push_back(std::move(label));
            } else if (name == "release" && p.releases.size() < 4) {
                std::string release = text(a, "date", 32);
                const std::string country = text(a, "country", 16);
                if (!country.empty())
                    release += (release.empty() ? "" : " ") + country;
                if (!release.empty())
                    p.releases.push_back(std::move(release));
            } else if (name == "coverart" && p.record.coverUrls.size() < kMaxCtdbCoverUrls) {
                const std::string uri = text(a, "uri");
                const std::string primary = text(a, "primary", 8);
                if (!coverAddress(uri))
                    return true;
                // A primary cover goes in front so it is tried first; with several primaries the
                // last one seen ends up first.
                if (primary == "1" || primary == "true")
                    p.record.coverUrls.insert(p.record.coverUrls.begin(), uri);
                else
                    p.record.coverUrls.push_back(uri);
            }
            return true;
        },
        error);
    // A walk that fails gives nullopt, with the reason left in error.
    if (!walked)
        return std::nullopt;
    std::vector<CtdbRecord> records;
    for (Pending& p : pending) {
        // Example: a disc with 12 audio tracks drops a record with 13 <track> children as another
        // pressing.
        if (p.tooManyTracks || static_cast<int>(p.record.disc.tracks.size()) != trackCount)
            continue;
        p.record.disc.releaseNote = noteOf(p);
        records.push_back(std::move(p.record));
    }
    return records;
}

} // namespace vlr::meta
