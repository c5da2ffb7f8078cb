#include "meta/local_store_provider.h"

#include "meta/musicbrainz_id.h"

#include "common/replace_file.h"
#include "common/utf8.h"
#include "local_store.h"
#include "xmcd.h"

#include <algorithm>
#include <atomic>

namespace fs = std::filesystem;

namespace vlr::meta {

namespace {

constexpr const char* kCategories[] = { "blues", "classical", "country", "data", "folk", "jazz", "misc",
    "newage", "reggae", "rock", "soundtrack" };
// xmcd lines stay below 256 bytes; a longer value goes on several lines with the same key.
constexpr size_t kValueBytesPerLine = 200;

bool splitArtist(const std::string& text, std::string& artist, std::string& title)
{
    const size_t at = text.find(" / ");
    if (at == std::string::npos)
        return false;
    artist = cleanText(text.substr(0, at));
    title = cleanText(text.substr(at + 3));
    return true;
}

// An entry's "\\n" is a line break (quenby keeps them in EXTD): each line cleaned on its own.
std::string withLineBreaks(const std::string& text, size_t maxBytes)
{
    std::string out;
    size_t at = 0;
    while (at <= text.size() && out.size() < maxBytes) {
        const size_t end = std::min(text.find('\n', at), text.size());
        out += (at ? "\n" : "")
            + cleanText(std::string_view(text).substr(at, end - at), maxBytes - out.size());
        at = end + 1;
    }
    return out.substr(0, vlr::utf8CutLength(out, maxBytes));
}

int yearFrom(const std::string& text)
{
    if (text.size() != 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(text);
}

quenby::DiscIdentity identityOf(const DiscQuery& disc, const std::string& freedbId)
{
    quenby::DiscIdentity id;
    id.id = static_cast<uint32_t>(std::stoul(freedbId, nullptr, 16));
    for (const auto& t : disc.tracks)
        id.offsets.push_back(t.offset);
    id.leadout = disc.leadout;
    return id;
}

std::string escaped(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// KEY=value lines; a long value continued on further lines, never inside a character or an escape.
void putValue(std::string& out, const std::string& key, const std::string& value)
{
    const std::string text = escaped(value);
    size_t at = 0;
    do {
        size_t end = std::min(text.size(), at + kValueBytesPerLine);
        while (end < text.size() && end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        size_t slashes = 0;
        for (size_t k = end; k > at && text[k - 1] == '\\'; --k)
            ++slashes;
        if (end < text.size() && slashes % 2)
            --end;
        out += key + "=" + text.substr(at, end - at) + "\n";
        at = end;
    } while (at < text.size());
}

} // namespace

DiscMetadata metadataFromXmcd(const quenby::XmcdEntry& entry, const DiscQuery& disc)
{
    DiscMetadata d;
    d.source = Source::LocalStore;
    // "Artist / Title"; a title alone means the artist has that name too (the format's rule).
    if (!splitArtist(entry.discTitle, d.albumArtist, d.album))
        d.album = d.albumArtist = cleanText(entry.discTitle);
    d.year = yearFrom(entry.year);
    d.genre = cleanText(entry.genre);
    d.comment = withLineBreaks(entry.extended, 4096);
    // Each track title in the form "Artist / Title" names its own artist, whatever the others do.
    const std::vector<std::string> titles = quenby::titlesFor(entry, disc.tracks.size());
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        TrackMetadata t;
        t.number = disc.tracks[i].number;
        if (!splitArtist(titles[i], t.artist, t.title))
            t.title = cleanText(titles[i]);
        if (t.artist == d.albumArtist)
            t.artist.clear(); // the album's own: no artist of its own
        d.tracks.push_back(std::move(t));
    }
    return d;
}

LookupResult LocalStoreProvider::lookup(const DiscQuery& disc, const std::atomic<bool>&)
{
    LookupResult result;
    DiscIds ids;
    std::string error;
    if (!discIdsFor(disc, ids, error)) {
        result.failed = true;
        result.notice = "local store: " + error;
        return result;
    }
    const auto found = quenby::findInStore(quenby::storeRoot(), identityOf(disc, ids.freedb));
    if (!found)
        return result;
    DiscMetadata d = metadataFromXmcd(found->entry, disc);
    d.cddbCategory = found->category;
    d.freedbId = ids.freedb;
    d.mbDiscId = ids.musicBrainz;
    result.candidates.push_back(std::move(d));
    return result;
}

std::string xmcdText(const DiscMetadata& meta, const DiscQuery& disc, const std::string& freedbId)
{
    std::string out = "# xmcd\n#\n# Track frame offsets:\n";
    for (const auto& t : disc.tracks)
        out += "#\t" + std::to_string(t.offset) + "\n";
    out += "#\n# Disc length: " + std::to_string(disc.leadout / 75) + " seconds\n#\n# Revision: 0\n";
    out += "# Submitted via: Vellora\n#\n";
    out += "DISCID=" + freedbId + "\n";
    putValue(out, "DTITLE", meta.albumArtist.empty() ? meta.album : meta.albumArtist + " / " + meta.album);
    out += "DYEAR=" + (meta.year > 0 && meta.year < 10000 ? std::to_string(meta.year) : std::string()) + "\n";
    putValue(out, "DGENRE", meta.genre);
    // Tracks by other artists than the album's: every title as "Artist / Title", so that the entry reads
    // back as a compilation and no single title is taken for one with a slash in its name.
    const bool mixed = meta.variousArtists();
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const TrackMetadata* t = meta.track(disc.tracks[i].number);
        std::string title = t ? t->title : std::string();
        const std::string artist = meta.artistOf(disc.tracks[i].number);
        if (mixed && !artist.empty())
            title = artist + " / " + title;
        putValue(out, "TTITLE" + std::to_string(i), title);
    }
    putValue(out, "EXTD", meta.comment);
    for (size_t i = 0; i < disc.tracks.size(); ++i)
        out += "EXTT" + std::to_string(i) + "=\n";
    out += "PLAYORDER=\n";
    return out;
}

bool saveToLocalStore(
    const fs::path& store, const DiscMetadata& meta, const DiscQuery& disc, std::string& error)
{
    DiscIds ids;
    if (!discIdsFor(disc, ids, error))
        return false;
    const bool known = std::find_if(std::begin(kCategories), std::end(kCategories), [&](const char* c) {
        return meta.cddbCategory == c;
    }) != std::end(kCategories);
    const std::string category = known ? meta.cddbCategory : "misc";
    const fs::path folder = store / category;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return replaceFileWhole(folder / ids.freedb, xmcdText(meta, disc, ids.freedb), error);
}

} // namespace vlr::meta
