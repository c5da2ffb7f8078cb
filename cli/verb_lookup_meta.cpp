// lookup LETTER --source SRC|--json|--release N|--email ADDR: the disc's metadata (album, artists, year,
// genre, tracks, ids) from the local store, CD-Text, MusicBrainz, the CTDB or a CDDB server, through the
// engine.
#include "verbs.h"

#include "engine_link.h"
#include "help.h"

#include "vlr_dll.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Lets the unique_ptr below hand the lookup back to VLRDLL_Meta_Free on every return path.
struct LookupFree {
    void operator()(VLR_LOOKUP* l) const { VLRDLL_Meta_Free(l); }
};

// These are the disc-level fields that asJson copies into each release object, in this order.
const char* const kDiscFields[] = { "album", "albumartist", "year", "genre", "disc", "disctotal", "catalog",
    "catalognumber", "comment", "source", "note", "category", "musicbrainz_albumid",
    "musicbrainz_releasegroupid", "musicbrainz_albumartistid", "musicbrainz_discid", "freedb_id" };
// "number" comes back as text here; asJson then overwrites it with an integer.
const char* const kTrackFields[]
    = { "number", "title", "artist", "composer", "isrc", "musicbrainz_recordingid", "musicbrainz_trackid" };

// A missing value becomes an empty string, so callers can test empty() and pass the result
// straight to printf.
std::string field(VLR_DISC* disc, const char* name)
{
    const char* v = VLRDLL_Disc_Get(disc, name);
    return v ? v : "";
}

std::string trackField(VLR_DISC* disc, int index, const char* name)
{
    const char* v = VLRDLL_Disc_GetTrack(disc, index, name);
    return v ? v : "";
}

// Builds one release as JSON, with every disc field as a string, the cover as {mime, bytes} or
// null, and the tracks as an array of per-track objects.
nlohmann::json asJson(VLR_DISC* disc)
{
    nlohmann::json out = nlohmann::json::object();
    for (const char* f : kDiscFields)
        out[f] = field(disc, f);
    uint32_t size = 0;
    const char* mime = "";
    // The return value is ignored; if size is left at 0, the cover becomes null.
    VLRDLL_Disc_Cover(disc, &size, &mime);
    out["cover"] = size ? nlohmann::json { { "mime", mime }, { "bytes", size } } : nlohmann::json();
    nlohmann::json tracks = nlohmann::json::array();
    for (int i = 0; i < VLRDLL_Disc_TrackCount(disc); ++i) {
        nlohmann::json t = nlohmann::json::object();
        for (const char* f : kTrackFields)
            t[f] = trackField(disc, i, f);
        // atoi turns "07" into 7, and an empty or non-numeric number into 0.
        t["number"] = std::atoi(trackField(disc, i, "number").c_str());
        tracks.push_back(t);
    }
    out["tracks"] = tracks;
    return out;
}

void printDisc(VLR_DISC* disc)
{
    const std::string artist = field(disc, "albumartist");
    std::printf("album:   %s\nartist:  %s\n", field(disc, "album").c_str(), artist.c_str());
    std::printf("year:    %s\ngenre:   %s\n", field(disc, "year").c_str(), field(disc, "genre").c_str());
    // The disc line appears only when a disc number is set, for example "disc:    1/2".
    if (!field(disc, "disc").empty())
        std::printf("disc:    %s/%s\n", field(disc, "disc").c_str(), field(disc, "disctotal").c_str());
    // Each optional identifier is printed only when present, with its name padded to 28 columns.
    for (const char* f : { "catalog", "catalognumber", "musicbrainz_albumid", "musicbrainz_releasegroupid",
             "musicbrainz_discid", "freedb_id" })
        if (!field(disc, f).empty())
            std::printf("%-28s %s\n", f, field(disc, f).c_str());
    uint32_t size = 0;
    const char* mime = "";
    if (VLRDLL_Disc_Cover(disc, &size, &mime))
        std::printf("cover:   %s, %u bytes\n", mime, static_cast<unsigned>(size));
    // A track's own artist is shown only when it differs from the album artist, as on a
    // compilation: "  3  Title  -  Other Artist".
    for (int i = 0; i < VLRDLL_Disc_TrackCount(disc); ++i) {
        const std::string own = trackField(disc, i, "artist");
        std::printf("%3s  %s%s%s\n", trackField(disc, i, "number").c_str(),
            trackField(disc, i, "title").c_str(), own.empty() || own == artist ? "" : "  -  ",
            own.empty() || own == artist ? "" : own.c_str());
    }
}

} // namespace

// Parses the options after the drive letter and checks the drive and the e-mail address. It then
// runs the lookup to completion, passes the engine's notices to stderr, and prints either JSON for
// every release or the chosen release as text. It exits with 2 when --release is past the releases
// found, and with 1 when nothing was found or stdout cannot be flushed.
int verbLookupMetadata(char drive, int argc, char** argv)
{
    int source = VLR_META_ALL;
    bool json = false;
    // A 1-based index into the releases found, so the default is the first.
    long release = 1;
    std::string email;
    for (int i = 0; i < argc; ++i) {
        // An option that needs a value but comes last fails these tests and reaches the final
        // branch, which reports "needs a value".
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--json")) {
            json = true;
        } else if (!std::strcmp(argv[i], "--source") && hasValue) {
            const std::string s = argv[++i];
            // An unknown name maps to -1, which the next line rejects.
            source = s == "all"      ? VLR_META_ALL
                : s == "local"       ? VLR_META_LOCAL
                : s == "cdtext"      ? VLR_META_CDTEXT
                : s == "musicbrainz" ? VLR_META_MUSICBRAINZ
                : s == "ctdb"        ? VLR_META_CTDB
                : s == "cddb"        ? VLR_META_CDDB
                                     : -1;
            if (source < 0)
                return cli::usageError(
                    "lookup", "--source takes local, cdtext, musicbrainz, ctdb, cddb or all");
        } else if (!std::strcmp(argv[i], "--release") && hasValue) {
            char* end = nullptr;
            release = std::strtol(argv[++i], &end, 10);
            // This rejects empty text, trailing characters and anything outside 1 to 1000; for
            // example, "3x" leaves end on 'x'.
            if (!*argv[i] || *end || release < 1 || release > 1000)
                return cli::usageError("lookup", "--release takes a number from 1");
        } else if (!std::strcmp(argv[i], "--email") && hasValue) {
            email = argv[++i];
        } else {
            const std::string arg = argv[i];
            const bool known = arg == "--source" || arg == "--release" || arg == "--email";
            return cli::usageError("lookup",
                known                      ? arg + " needs a value"
                    : arg.starts_with("-") ? "unknown option \"" + arg + "\""
                                           : "unexpected \"" + arg + "\"");
        }
    }
    // The drive is checked only after every option has parsed, so a usage error is reported before
    // a missing drive.
    if (!driveExists(drive))
        return 1;
    // The option wins over the environment.
    if (!cli::applyEmail(email))
        return cli::usageError("lookup",
            email.empty() ? "VELLORA_EMAIL is no plain address"
                          : "--email takes a plain address such as name@example.org");

    // A null result means no disc could be read in the drive.
    const std::unique_ptr<VLR_LOOKUP, LookupFree> lookup(VLRDLL_Meta_Lookup(drive, source, nullptr, nullptr));
    if (!lookup) {
        std::fprintf(stderr, "vellora-cli: no disc could be read in drive %c\n", drive);
        return 1;
    }
    // This blocks until the lookup is finished and gives the number of releases found.
    const int count = VLRDLL_Meta_Wait(lookup.get());
    const std::string notices = VLRDLL_Meta_Notices(lookup.get());
    if (!notices.empty())
        std::fprintf(stderr, "%s", notices.c_str());
    // With nothing found, any --release passes here and the disc is reported as not found;
    // --release 3 with 2 found exits with 2.
    if (count > 0 && release > count) {
        std::fprintf(stderr, "vellora-cli: --release %ld: only %d found\n", release, count);
        return 2;
    }
    if (json) {
        nlohmann::json out = nlohmann::json::object();
        out["drive"] = std::string(1, drive);
        // chosen is the 0-based index, or null when nothing was found.
        out["chosen"] = count ? nlohmann::json(release - 1) : nlohmann::json();
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            list.push_back(asJson(VLRDLL_Meta_Candidate(lookup.get(), i)));
        out["releases"] = list;
        // Indents by 2 and replaces invalid UTF-8 from a source instead of throwing.
        std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else if (count == 0) {
        std::printf("drive %c: the disc was not found%s\n", drive,
            VLRDLL_Meta_Failed(lookup.get()) ? " (a source failed)" : "");
    } else {
        // Here count > 0 and release <= count, so release - 1 is a valid index.
        VLR_DISC* chosen = VLRDLL_Meta_Candidate(lookup.get(), static_cast<int>(release - 1));
        std::printf("source:  %s", field(chosen, "source").c_str());
        if (count > 1)
            std::printf(" (release %ld of %d; --release N picks another)", release, count);
        std::printf("\n");
        printDisc(chosen);
        if (count > 1) {
            std::printf("\nreleases found:\n");
            for (int i = 0; i < count; ++i) {
                VLR_DISC* d = VLRDLL_Meta_Candidate(lookup.get(), i);
                // The star marks the release shown above, and the 1-based numbers are the ones
                // --release takes.
                std::printf("%c%2d  %s - %s  [%s]\n", i == release - 1 ? '*' : ' ', i + 1,
                    field(d, "albumartist").c_str(), field(d, "album").c_str(), field(d, "note").c_str());
            }
        }
    }
    if (std::fflush(stdout) != 0)
        return 1;
    // Printing "not found" still exits with 1.
    return count > 0 ? 0 : 1;
}
