// The metadata exports through the built library, and `vellora-cli lookup` with the metadata options:
// a disc image as drive D, a private store, a MusicBrainz service of our own.
#include "discgen.h"
#include "test_support.h"
#include "vlr_dll.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>

using metatest::WebAnswer;
using metatest::WebServer;

namespace {

// The deleter lets each Lookup free its handle even when an ASSERT ends the test early.
struct LookupFree {
    void operator()(VLR_LOOKUP* l) const { VLRDLL_Meta_Free(l); }
};
using Lookup = std::unique_ptr<VLR_LOOKUP, LookupFree>;

// A null field comes back as the text "<null>", so a missing field fails a comparison instead of
// building a std::string from a null pointer.
std::string get(VLR_DISC* d, const char* field)
{
    const char* v = VLRDLL_Disc_Get(d, field);
    return v ? v : "<null>";
}

std::string track(VLR_DISC* d, int i, const char* field)
{
    const char* v = VLRDLL_Disc_GetTrack(d, i, field);
    return v ? v : "<null>";
}

// Runs the command through the shell and collects all of its standard output until end of file.
std::string output(const std::string& command, int& status)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    // Releasing the pointer before pclose keeps the deleter from closing the stream a second time;
    // WEXITSTATUS extracts the exit code from pclose's wait status.
    status = WEXITSTATUS(pclose(pipe.release()));
    return out;
}

class MetaExports : public ::testing::Test {
protected:
    // One image and one library initialisation serve the whole suite. Tracks of 750, 563 and 915
    // sectors after the 150-sector start give offsets 150, 900 and 1463, and a lead-out of 2378.
    static void SetUpTestSuite()
    {
        // The raw pointer is created here and deleted in TearDownTestSuite, after VLRDLL_OnExit.
        images_ = new testsupport::ScopedTempDir;
        // Freedb offsets 150 900 1463, lead-out 2378: disc id 0f001d03.
        cue_ = discgen::writeImage(images_->path().string(), "trio",
            { { discgen::Kind::Audio, 750 }, { discgen::Kind::Audio, 563 }, { discgen::Kind::Audio, 915 } })
                   .cue;
        ASSERT_TRUE(VLRDLL_OnInit());
    }
    static void TearDownTestSuite()
    {
        VLRDLL_OnExit();
        delete images_;
    }

    // Static inline members let the per-test member initialisers below read cue_.
    static inline testsupport::ScopedTempDir* images_ = nullptr;
    static inline std::string cue_;
    // Members are constructed in declaration order: store_ must exist before storeDir_ reads its
    // path, and mb_ before mbUrl_ and artUrl_ read its address. Each test gets a fresh, empty
    // store.
    testsupport::ScopedTempDir store_;
    // Drive D is the generated image; drive E names a cue file that does not exist, which is why
    // the calls on E return null.
    testsupport::ScopedEnv drives_ { "VELLORA_DRIVES", "D=" + cue_ + ";E=/nowhere/none.cue" };
    testsupport::ScopedEnv storeDir_ { "VELLORA_CDDB_DIR", store_.path().string() };
    // Answers disc-id requests with the fixture, passing it the 28 characters after the
    // 13-character "/ws/2/discid/" prefix. A path with "-" in place of an id, and any other
    // target, gets a 404.
    WebServer mb_ { [](const std::string& target) {
        if (target.starts_with("/ws/2/discid/") && !target.starts_with("/ws/2/discid/-"))
            return WebAnswer { 200, metatest::fixture("mb_two_releases.json", target.substr(13, 28)) };
        return WebAnswer { 404, "" };
    } };
    testsupport::ScopedEnv mbUrl_ { "VELLORA_MUSICBRAINZ_URL", mb_.base() };
    testsupport::ScopedEnv artUrl_ { "VELLORA_COVERART_URL", mb_.base() };
    testsupport::ScopedEnv cddbUrl_ { "VELLORA_CDDB_URL", "http://127.0.0.1:9/~cddb/cddb.cgi" };
};

// Storing the count plus 100 keeps 0 for "never called" apart from a call with no candidates,
// which would store 100.
void VLRCALL onDone(VLR_LOOKUP* lookup, void* context)
{
    // Called once, with the candidates already in place.
    static_cast<std::atomic<int>*>(context)->store(VLRDLL_Meta_Count(lookup) + 100);
}

} // namespace

TEST_F(MetaExports, LookUpEditSaveAndFindItInTheStore)
{
    std::atomic<int> seen { 0 };
    Lookup lookup(VLRDLL_Meta_Lookup('D', VLR_META_ALL, onDone, &seen));
    ASSERT_TRUE(lookup);
    // The wait returns the number of candidates.
    ASSERT_EQ(VLRDLL_Meta_Wait(lookup.get()), 2); // nothing in the store, no CD-Text: MusicBrainz's two
    EXPECT_EQ(seen.load(), 102);
    // Candidate indexes run from 0 to count-1; 2 and -1 are out of range.
    EXPECT_EQ(VLRDLL_Meta_Candidate(lookup.get(), 2), nullptr);
    EXPECT_EQ(VLRDLL_Meta_Candidate(lookup.get(), -1), nullptr);
    VLR_DISC* first = VLRDLL_Meta_Candidate(lookup.get(), 0);
    EXPECT_EQ(get(first, "source"), "musicbrainz");
    EXPECT_EQ(get(first, "album"), "Harbour Lights");
    EXPECT_EQ(get(first, "year"), "1999");
    EXPECT_EQ(get(first, "freedb_id"), "0f001d03");
    EXPECT_EQ(get(first, "no such field"), "<null>");
    EXPECT_EQ(VLRDLL_Disc_TrackCount(first), 3);
    // Disc_GetTrack and Disc_SetTrack take a zero-based index, so index 2 is the third track.
    // Disc_TrackTags below takes a track number from 1, so its 3 is the same track.
    EXPECT_EQ(track(first, 2, "artist"), "Mira Holt feat. Oskar Venn");
    EXPECT_EQ(track(first, 3, "title"), "<null>");
    uint32_t size = 0;
    const char* mime = nullptr;
    // Without a cover the call returns null and sets the mime to an empty string.
    EXPECT_EQ(VLRDLL_Disc_Cover(first, &size, &mime), nullptr); // the archive (same server) has none
    EXPECT_STREQ(mime, "");

    // Tags for a track, through the tag set of the tagging exports.
    VLR_TAGS* tags = VLRDLL_Disc_TrackTags(first, 3);
    ASSERT_NE(tags, nullptr);
    EXPECT_STREQ(VLRDLL_Tags_Get(tags, "artist"), "Mira Holt feat. Oskar Venn");
    EXPECT_STREQ(VLRDLL_Tags_Get(tags, "albumartist"), "Mira Holt & The Quays");
    EXPECT_STREQ(VLRDLL_Tags_Get(tags, "track"), "3");
    EXPECT_STREQ(VLRDLL_Tags_Get(tags, "tracktotal"), "3");
    EXPECT_STREQ(VLRDLL_Tags_Get(tags, "musicbrainz_albumid"), "a1a1a1a1-0000-4000-8000-000000000001");
    VLRDLL_Tags_Free(tags);
    // A track number of 4 is beyond the three tracks, so no tag set is returned.
    EXPECT_EQ(VLRDLL_Disc_TrackTags(first, 4), nullptr);

    // Edit a copy and file it: the next lookup answers from the store.
    VLR_DISC* edited = VLRDLL_Disc_Copy(first);
    EXPECT_TRUE(VLRDLL_Disc_Set(edited, "album", "Harbour Lights\n(edited)"));
    EXPECT_TRUE(VLRDLL_Disc_Set(edited, "genre", "Folk"));
    EXPECT_TRUE(VLRDLL_Disc_Set(edited, "year", "2001"));
    // A year that is not a number is refused, and the source field cannot be set at all.
    EXPECT_FALSE(VLRDLL_Disc_Set(edited, "year", "20x1"));
    EXPECT_FALSE(VLRDLL_Disc_Set(edited, "source", "cddb"));
    EXPECT_TRUE(VLRDLL_Disc_SetTrack(edited, 1, "artist", "Guest Singer"));
    // Index 3 is past the last zero-based index, so the edit is refused.
    EXPECT_FALSE(VLRDLL_Disc_SetTrack(edited, 3, "title", "beyond"));
    ASSERT_TRUE(VLRDLL_Disc_Save(edited)) << get(edited, "error");
    VLRDLL_Disc_Free(edited);

    // With the edit filed, this lookup gets exactly one candidate, from the local store; the
    // album's line break comes back as a space.
    Lookup again(VLRDLL_Meta_Lookup('D', VLR_META_ALL, nullptr, nullptr));
    ASSERT_EQ(VLRDLL_Meta_Wait(again.get()), 1);
    VLR_DISC* stored = VLRDLL_Meta_Candidate(again.get(), 0);
    EXPECT_EQ(get(stored, "source"), "local");
    EXPECT_EQ(get(stored, "album"), "Harbour Lights (edited)");
    EXPECT_EQ(get(stored, "year"), "2001");
    EXPECT_EQ(get(stored, "genre"), "Folk");
    EXPECT_EQ(track(stored, 1, "artist"), "Guest Singer");
    EXPECT_EQ(track(stored, 1, "title"), "Signal Fires");
}

TEST_F(MetaExports, NoDiscNoLookupAndCancelEndsIt)
{
    // A drive with no readable disc and a source value the exports do not accept both yield no
    // lookup.
    EXPECT_EQ(VLRDLL_Meta_Lookup('E', VLR_META_ALL, nullptr, nullptr), nullptr);
    EXPECT_EQ(VLRDLL_Meta_Lookup('D', 9, nullptr, nullptr), nullptr);
    EXPECT_EQ(VLRDLL_Disc_Blank('E'), nullptr);
    // An e-mail value that is not an address and an unknown setting name are both refused.
    EXPECT_FALSE(VLRDLL_Meta_SetSetting("email", "not an address"));
    EXPECT_FALSE(VLRDLL_Meta_SetSetting("colour", "blue"));

    // A blank disc takes its track count from the image's table, with empty text fields.
    VLR_DISC* blank = VLRDLL_Disc_Blank('D');
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(VLRDLL_Disc_TrackCount(blank), 3);
    EXPECT_EQ(get(blank, "album"), "");
    VLRDLL_Disc_Free(blank);

    // A silent service: cancelling ends the lookup well before its time-out.
    WebServer silent([](const std::string&) { return WebAnswer { 200, "", {}, true }; });
    testsupport::ScopedEnv url("VELLORA_MUSICBRAINZ_URL", silent.base());
    const auto start = std::chrono::steady_clock::now();
    Lookup lookup(VLRDLL_Meta_Lookup('D', VLR_META_MUSICBRAINZ, nullptr, nullptr));
    ASSERT_TRUE(lookup);
    // The pause gives the request time to reach the silent server before the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    VLRDLL_Meta_Cancel(lookup.get());
    EXPECT_EQ(VLRDLL_Meta_Wait(lookup.get()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(MetaExports, CommandLineListsReleasesAndPicksOne)
{
    // The CLI binary is found through VELLORA_TEST_BIN.
    const std::string cli = std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli";
    int status = -1;
    // stderr is merged into the captured text, so the listing can be checked in it. The line for
    // release 2 carries the "*" mark as the picked one.
    const std::string text = output(cli + " lookup D --source musicbrainz --release 2 2>&1", status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("source:  musicbrainz (release 2 of 2"), std::string::npos) << text;
    EXPECT_NE(text.find("album:   Harbour Lights (Deluxe)"), std::string::npos) << text;
    EXPECT_NE(text.find("* 2  Mira Holt - Harbour Lights (Deluxe)"), std::string::npos) << text;

    // Only stdout is captured here, so anything written to stderr stays out of the JSON being
    // parsed.
    const std::string json = output(cli + " lookup D --source musicbrainz --json", status);
    EXPECT_EQ(status, 0);
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << json;
    ASSERT_EQ(parsed["releases"].size(), 2u);
    EXPECT_EQ(parsed["releases"][0]["tracks"][2]["artist"], "Mira Holt feat. Oskar Venn");
    EXPECT_EQ(parsed["releases"][1]["disc"], "2");

    // Asking for release 3 of 2, or for an unknown source name, exits with status 2.
    output(cli + " lookup D --source musicbrainz --release 3 2>/dev/null", status);
    EXPECT_EQ(status, 2);
    output(cli + " lookup D --source web 2>/dev/null", status);
    EXPECT_EQ(status, 2);
    // Not found anywhere (CDDB is skipped without an address): status 1, the notice on stderr.
    const std::string none = output(cli + " lookup D --source cddb 2>&1", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(none.find("e-mail"), std::string::npos);
}

// The CUETools database answers from the address of the rip's CTDB check, through the exports and the CLI.
TEST_F(MetaExports, CommandLineAsksTheCuetoolsDatabase)
{
    WebServer ctdb([](const std::string& target) {
        // The toc suffix is the image's table less the 150-sector lead-in: 900-150=750,
        // 1463-150=1313, 2378-150=2228.
        if (target.starts_with("/lookup2.php?version=3&ctdb=0&") && target.ends_with("&toc=0:750:1313:2228"))
            return WebAnswer { 200,
                "<ctdb><metadata source=\"discogs\" artist=\"Mira Holt\" album=\"Tides\" year=\"2001\">"
                "<track name=\"Low\"/><track name=\"Mid\"/><track name=\"High\"/></metadata></ctdb>" };
        return WebAnswer { 404, "Not Found" };
    });
    testsupport::ScopedEnv url("VELLORA_CTDB_URL", ctdb.base());
    Lookup lookup(VLRDLL_Meta_Lookup('D', VLR_META_CTDB, nullptr, nullptr));
    ASSERT_TRUE(lookup);
    ASSERT_EQ(VLRDLL_Meta_Wait(lookup.get()), 1);
    EXPECT_EQ(get(VLRDLL_Meta_Candidate(lookup.get(), 0), "source"), "ctdb");
    EXPECT_EQ(track(VLRDLL_Meta_Candidate(lookup.get(), 0), 2, "title"), "High");
    // One past the CTDB source value is refused.
    EXPECT_EQ(VLRDLL_Meta_Lookup('D', VLR_META_CTDB + 1, nullptr, nullptr), nullptr);

    const std::string cli = std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli";
    int status = -1;
    const std::string text = output(cli + " lookup D --source ctdb 2>&1", status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("source:  ctdb"), std::string::npos) << text;
    EXPECT_NE(text.find("album:   Tides"), std::string::npos) << text;
    // Two requests arrive: one from the exports lookup above and one from the CLI.
    EXPECT_EQ(ctdb.targets().size(), 2u);
}

// rip and lookup ask the CDDB server with the address of --email, which wins over VELLORA_EMAIL; the rip
// tags its files from the answer.
TEST_F(MetaExports, CommandLineAsksTheCddbServerWithTheOptionsAddress)
{
    WebServer cddb([](const std::string& target) {
        // The server answers the query and the read only for this disc's freedb id; any other
        // command gets a CDDB syntax error line.
        if (target.find("cmd=cddb+query+0f001d03+") != std::string::npos)
            return WebAnswer { 200, "200 rock 0f001d03 Mira Holt / Tides\r\n" };
        if (target.find("cmd=cddb+read+rock+0f001d03&") != std::string::npos)
            return WebAnswer { 200,
                "210 rock 0f001d03\r\nDISCID=0f001d03\r\nDTITLE=Mira Holt / Tides\r\nTTITLE0=Low\r\n"
                "TTITLE1=Mid\r\nTTITLE2=High\r\n.\r\n" };
        return WebAnswer { 200, "500 Command syntax error\r\n" };
    });
    WebServer nobody([](const std::string&) { return WebAnswer { 404, "" }; });
    testsupport::ScopedEnv mb("VELLORA_MUSICBRAINZ_URL", nobody.base());
    testsupport::ScopedEnv url("VELLORA_CDDB_URL", cddb.base() + "/~cddb/cddb.cgi");
    testsupport::ScopedEnv email("VELLORA_EMAIL", "from.env@example.org");
    testsupport::ScopedEnv ar("VELLORA_ACCURATERIP_URL", "off");
    const std::string cli = std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli";
    int status = -1;
    const std::string text = output(cli + " lookup D --email opt@example.org 2>&1", status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("source:  cddb\nalbum:   Tides\nartist:  Mira Holt\n"), std::string::npos) << text;
    // Every request must carry the option's address, split at "@" into the hello's first two
    // words: "opt" and "example.org".
    for (const auto& t : cddb.targets())
        EXPECT_NE(t.find("&hello=opt+example.org+"), std::string::npos) << t;

    for (const auto& entry : std::filesystem::directory_iterator(store_.path()))
        std::filesystem::remove_all(entry.path()); // whatever was filed: the rip asks the server again
    const size_t before = cddb.targets().size();
    const std::string out = (images_->path() / "ripped").string();
    // Ripping track 1 must query the server again, because the store was just emptied.
    const std::string rip
        = output(cli + " rip D 1 --format flac --mode burst --out '" + out + "' 2>&1", status);
    EXPECT_EQ(status, 0) << rip;
    ASSERT_GT(cddb.targets().size(), before) << "a rip asks the CDDB server too";
    // The rip has no --email option, so its last request carries the address from VELLORA_EMAIL.
    EXPECT_NE(cddb.targets().back().find("&hello=from.env+example.org+"), std::string::npos)
        << "without the option, VELLORA_EMAIL";
    EXPECT_NE(rip.find("tags from cddb: Mira Holt / Tides"), std::string::npos) << rip;

    // An --email value that is not an address exits with status 2.
    output(cli + " lookup D --email 'not an address' 2>/dev/null", status);
    EXPECT_EQ(status, 2);
}

// An address of the user's own that does not fit is refused with a notice: that service is asked
// nothing, and the public one is not asked in its place. Every request passes a proxy of ours, which
// answers MusicBrainz's disc requests and keeps the target of every other one.
TEST_F(MetaExports, UnfitServiceAddressesAreRefusedNotReplaced)
{
    // Every request goes through this proxy; it answers MusicBrainz disc requests (the id is the
    // 28 characters after the prefix) and answers 404 to the rest, while targets() records all of
    // them.
    WebServer proxy([](const std::string& target) {
        const size_t at = target.find("/ws/2/discid/");
        if (at != std::string::npos && target.find("/ws/2/discid/-") == std::string::npos)
            return WebAnswer { 200, metatest::fixture("mb_two_releases.json", target.substr(at + 13, 28)) };
        return WebAnswer { 404, "" };
    });
    testsupport::ScopedEnv viaProxy("VELLORA_HTTP_PROXY", proxy.base());
    // CDDB lookups need an address; it is cleared again at the end so later tests start without
    // one.
    ASSERT_TRUE(VLRDLL_Meta_SetSetting("email", "someone@example.org"));
    const std::string hostPort = mb_.base().substr(7);
    struct Service {
        const char* variable;
        int32_t source;
        int32_t found; // candidates: the cover archive's refusal leaves MusicBrainz's releases
    };
    const Service services[] = { { "VELLORA_MUSICBRAINZ_URL", VLR_META_MUSICBRAINZ, 0 },
        { "VELLORA_COVERART_URL", VLR_META_MUSICBRAINZ, 2 }, { "VELLORA_CDDB_URL", VLR_META_CDDB, 0 } };
    // Each value has something that is not plain http: no scheme, a query string, user info, a
    // file scheme, or an ftp scheme.
    const std::string values[] = { hostPort, "http://" + hostPort + "/?mirror=1", "http://user@" + hostPort,
        "file:///etc/passwd", "ftp://" + hostPort };
    for (const Service& s : services)
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(s.variable) + "=" + value);
            testsupport::ScopedEnv bad(s.variable, value);
            const size_t before = proxy.targets().size();
            Lookup lookup(VLRDLL_Meta_Lookup('D', s.source, nullptr, nullptr));
            ASSERT_TRUE(lookup);
            EXPECT_EQ(VLRDLL_Meta_Wait(lookup.get()), s.found);
            const std::string notices = VLRDLL_Meta_Notices(lookup.get());
            EXPECT_NE(notices.find(std::string(s.variable) + " is not a plain http"), std::string::npos)
                << notices;
            // The refusal is the only notice, on one line.
            EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 1) << notices;
            // The lookup counts as failed only when it ends with no candidates.
            EXPECT_EQ(VLRDLL_Meta_Failed(lookup.get()), s.found ? 0 : 1);
            const auto targets = proxy.targets();
            // Each new request must be a MusicBrainz disc request, so the refused service got
            // nothing and no public address was asked in its place.
            for (size_t i = before; i < targets.size(); ++i)
                EXPECT_NE(targets[i].find("/ws/2/discid/"), std::string::npos) << "asked: " << targets[i];
        }
    EXPECT_TRUE(VLRDLL_Meta_SetSetting("email", ""));
}
