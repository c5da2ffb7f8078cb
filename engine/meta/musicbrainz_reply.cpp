/*
 * Turns a MusicBrainz disc lookup answer into release candidates. It first sizes up the raw text,
 * then parses it without exceptions. Each value is then read through small getters that return
 * empty, zero or an empty array when a member is missing or has the wrong type. For each release
 * one medium is chosen, and the medium's tracks are numbered from the disc's own first track.
 * Releases without a valid release id or without any tracks are dropped.
 */
#include "meta/musicbrainz_reply.h"

#include <nlohmann/json.hpp>

namespace vlr::meta {

namespace {

using nlohmann::json;

// Some releases list hundreds of media or tracks; more than a CD can hold is not ours anyway.
constexpr size_t kMaxReleases = 100;
constexpr size_t kMaxMedia = 200;
constexpr size_t kMaxTracks = 99;

// Null for a missing key and also when the value is not an object, so callers can chain lookups
// without type checks.
const json* member(const json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Non-string values read as empty; strings go through cleanText with the byte cap.
std::string text(const json& object, const char* key, size_t maxBytes = 1024)
{
    const json* v = member(object, key);
    return v && v->is_string() ? cleanText(v->get_ref<const std::string&>(), maxBytes) : std::string();
}

// A value that is not in the 8-4-4-4-12 form reads as empty, so it never reaches a tag or URL.
std::string mbid(const json& object, const char* key)
{
    const std::string id = text(object, key, 64);
    return isMbid(id) ? id : std::string();
}

// Non-integers and values outside 0..100000 read as 0, so 0 also means "absent".
int integer(const json& object, const char* key)
{
    const json* v = member(object, key);
    if (!v || !v->is_number_integer())
        return 0;
    const auto n = v->get<long long>();
    return n >= 0 && n <= 100000 ? static_cast<int>(n) : 0;
}

// Missing members and non-arrays yield one shared static empty array. Callers can loop over it,
// and the returned reference stays valid.
const json& array(const json& object, const char* key)
{
    static const json empty = json::array();
    const json* v = member(object, key);
    return v && v->is_array() ? *v : empty;
}

// Takes the string uncleaned and cut to 1024 bytes, so a join phrase's blanks survive until the
// joined whole is cleaned once.
std::string raw(const json& object, const char* key)
{
    const json* v = member(object, key);
    return v && v->is_string() ? v->get_ref<const std::string&>().substr(0, 1024) : std::string();
}

// Each credit's name and the phrase that joins it to the next: "A feat. B" (the phrase's blanks kept).
std::string creditText(const json& credits, std::string* firstArtistId)
{
    // The first credit carrying a valid artist id fills firstArtistId. Collection stops once the
    // text passes 4096 bytes.
    std::string out;
    if (!credits.is_array())
        return out;
    for (const json& credit : credits) {
        out += raw(credit, "name") + raw(credit, "joinphrase");
        if (firstArtistId && firstArtistId->empty())
            if (const json* artist = member(credit, "artist"))
                *firstArtistId = mbid(*artist, "id");
        if (out.size() > 4096)
            break;
    }
    return cleanText(out);
}

// Only the leading four characters count: "1997-05-12" gives 1997, while "19xx" or "97" gives 0.
int yearOf(const std::string& date)
{
    if (date.size() < 4)
        return 0;
    int year = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (date[i] < '0' || date[i] > '9')
            return 0;
        year = year * 10 + (date[i] - '0');
    }
    return year;
}

// An empty discId never matches.
bool holdsDisc(const json& medium, const std::string& discId)
{
    for (const json& disc : array(medium, "discs"))
        if (!discId.empty() && text(disc, "id", 64) == discId)
            return true;
    return false;
}

// There are two passes. Our disc id wins over a matching track count, so a disc found in medium 3
// beats medium 1 even if medium 1 has the same count. Each pass looks at no more than the first
// 200 media.
const json* chooseMedium(const json& media, const std::string& discId, int trackCount)
{
    size_t n = 0;
    for (const json& medium : media)
        if (++n <= kMaxMedia && holdsDisc(medium, discId))
            return &medium;
    n = 0;
    for (const json& medium : media)
        if (++n <= kMaxMedia && integer(medium, "track-count") == trackCount)
            return &medium;
    return nullptr;
}

// Tracks are numbered from firstTrack in list order: with firstTrack 2 they come out as 2, 3, 4,
// and so on. At most 99 are read.
void readTracks(const json& medium, int firstTrack, DiscMetadata& disc)
{
    int index = 0;
    for (const json& t : array(medium, "tracks")) {
        if (static_cast<size_t>(index) >= kMaxTracks)
            break;
        TrackMetadata track;
        track.number = firstTrack + index++;
        const json* recording = member(t, "recording");
        static const json none = json::object();
        const json& rec = recording && recording->is_object() ? *recording : none;
        // The track's own title and artist come first; the recording's fill in when they are
        // empty.
        track.title = text(t, "title");
        if (track.title.empty())
            track.title = text(rec, "title");
        track.artist = creditText(array(t, "artist-credit"), &track.mbArtistId);
        if (track.artist.empty())
            track.artist = creditText(array(rec, "artist-credit"), &track.mbArtistId);
        track.mbTrackId = mbid(t, "id");
        track.mbRecordingId = mbid(rec, "id");
        // The first string exactly 12 bytes long is taken as the ISRC.
        for (const json& isrc : array(rec, "isrcs"))
            if (isrc.is_string() && isrc.get_ref<const std::string&>().size() == 12) {
                track.isrc = cleanText(isrc.get_ref<const std::string&>(), 12);
                break;
            }
        disc.tracks.push_back(std::move(track));
    }
}

// Non-empty pieces are joined with ", ", for example "1997-05-12, GB, CD, disc 2 of 3". The disc
// position is only shown when the release has more than one medium.
std::string noteFor(const json& release, const json& medium, size_t mediaCount)
{
    std::string note;
    auto add = [&](const std::string& piece) {
        if (!piece.empty())
            note += (note.empty() ? "" : ", ") + piece;
    };
    add(text(release, "date", 32));
    add(text(release, "country", 16));
    add(text(medium, "format", 64));
    if (mediaCount > 1)
        add("disc " + std::to_string(integer(medium, "position")) + " of " + std::to_string(mediaCount));
    add(text(medium, "title"));
    add(text(release, "disambiguation"));
    return note;
}

} // namespace

// Requires exactly 36 characters, with hyphens at 8, 13, 18 and 23 and lower-case hex everywhere
// else.
bool isMbid(std::string_view id)
{
    if (id.size() != 36)
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

namespace {

// Beyond any MusicBrainz answer's shape (a box set's nests about ten deep and holds some tens of
// thousands of values). The parsed tree costs many times its text: a 4 MB run of "[" took over 300 MB,
// "{}" after "{}" nearly 200 MB. So the text is measured before it is parsed.
constexpr int kMaxJsonDepth = 64;
constexpr size_t kMaxJsonContainers = 100000;
constexpr size_t kMaxJsonValues = 500000;

// A single pass outside string literals, with escapes honoured so that \" does not end a string.
// It counts nesting, brackets and commas, using commas as the value count. Example: {"a":[1,2]}
// gives depth 2, 2 containers and 1 comma.
bool shapeFits(std::string_view body, std::string& error)
{
    int depth = 0;
    size_t containers = 0, values = 0;
    bool inString = false, escaped = false;
    for (const char c : body) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                error = "the answer nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
                return false;
            }
            if (++containers > kMaxJsonContainers) {
                error = "the answer holds more than " + std::to_string(kMaxJsonContainers)
                    + " arrays and objects";
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && ++values > kMaxJsonValues) {
            error = "the answer holds more than " + std::to_string(kMaxJsonValues) + " values";
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<ReleaseCandidate>> parseMusicBrainzReply(
    std::string_view body, const std::string& discId, int trackCount, int firstTrack, std::string& error)
{
    if (!shapeFits(body, error))
        return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const json root = json::parse(body.begin(), body.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    std::vector<ReleaseCandidate> candidates;
    // Releases skipped for having no fitting medium do not count toward the 100 kept.
    for (const json& release : array(root, "releases")) {
        if (candidates.size() >= kMaxReleases)
            break;
        const json& media = array(release, "media");
        const json* medium = chooseMedium(media, discId, trackCount);
        if (!medium)
            continue;
        ReleaseCandidate c;
        DiscMetadata& d = c.disc;
        d.source = Source::MusicBrainz;
        d.album = text(release, "title");
        d.albumArtist = creditText(array(release, "artist-credit"), &d.mbAlbumArtistId);
        d.year = yearOf(text(release, "date", 32));
        d.catalog = text(release, "barcode", 32);
        // Takes the first non-empty catalog number across all label entries.
        for (const json& label : array(release, "label-info"))
            if (d.catalogNumber.empty())
                d.catalogNumber = text(label, "catalog-number", 64);
        d.mbReleaseId = mbid(release, "id");
        if (const json* group = member(release, "release-group")) {
            d.mbReleaseGroupId = mbid(*group, "id");
            // The release's own date wins; the group's first release date is used only when that
            // gave no year.
            if (!d.year)
                d.year = yearOf(text(*group, "first-release-date", 32));
        }
        d.discNumber = integer(*medium, "position");
        // Capped at 200, the same as the media that chooseMedium looks at.
        d.discTotal = static_cast<int>(std::min(media.size(), kMaxMedia));
        if (holdsDisc(*medium, discId))
            d.mbDiscId = discId;
        d.releaseNote = noteFor(release, *medium, media.size());
        readTracks(*medium, firstTrack, d);
        if (d.mbReleaseId.empty() || d.tracks.empty())
            continue; // nothing to tag with or to fetch a cover for
        // hasFront stays false unless "front" is exactly the boolean true.
        if (const json* art = member(release, "cover-art-archive"))
            if (const json* front = member(*art, "front"))
                c.hasFront = front->is_boolean() && front->get<bool>();
        candidates.push_back(std::move(c));
    }
    return candidates;
}

} // namespace vlr::meta
