// The MusicBrainz source against a web service of our own on 127.0.0.1: which requests it makes,
// what it makes of the answers, and how it stands hostile ones.
#include "meta/cover_art.h"
#include "meta/musicbrainz_id.h"
#include "meta/musicbrainz_provider.h"
#include "meta/musicbrainz_reply.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace vlr::meta;
using metatest::fixture;
using metatest::WebAnswer;
using metatest::WebServer;

namespace {

// The short three-track disc of the freedb vectors.
DiscQuery threeTracks()
{
    // The offsets 150, 900 and 1463 and the leadout 2378 come back in the fuzzy test's toc query,
    // after first track 1 and last track 3.
    DiscQuery q;
    q.tracks = { { 1, 150, false }, { 2, 900, false }, { 3, 1463, false } };
    q.leadout = 2378;
    return q;
}

// Derives the MusicBrainz disc id of threeTracks(). The tests put it into fixtures through
// @DISCID@ and into the request targets they expect; discIdsFor's error text is not looked at.
std::string discId()
{
    DiscIds ids;
    std::string error;
    discIdsFor(threeTracks(), ids, error);
    return ids.musicBrainz;
}

// A small body that the cover fetcher must keep as image/jpeg, as the expectations below show.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "tiny jpeg body";

// Points both service URLs at local servers. With no separate cover server, cover requests also
// reach the MusicBrainz server and its handler answers them. A test may lower the 3000 ms timeout
// after this call.
MetaSettings settingsFor(const WebServer& mb, const WebServer* art = nullptr)
{
    MetaSettings s;
    s.musicBrainzUrl = mb.base();
    s.coverArtUrl = art ? art->base() : mb.base();
    s.timeout = std::chrono::milliseconds(3000);
    return s;
}

// Runs one lookup of threeTracks() with a cancel flag that is never set, so the provider always
// runs to its end.
LookupResult lookUp(const MetaSettings& settings)
{
    std::atomic<bool> cancel { false };
    return MusicBrainzProvider(settings).lookup(threeTracks(), cancel);
}

} // namespace

TEST(MusicBrainz, TwoReleasesAllOfferedWithTheMediumHoldingOurDisc)
{
    const std::string id = discId();
    // The first release's front-500 path answers 307 to a relative Location, so a kept cover shows
    // the redirect was followed. Every other path, the second release's included, is a 404.
    WebServer art([&](const std::string& target) {
        if (target == "/release/a1a1a1a1-0000-4000-8000-000000000001/front-500")
            return WebAnswer { 307, "", { "Location: /images/front.jpg" } };
        if (target == "/images/front.jpg")
            return WebAnswer { 200, kJpeg };
        return WebAnswer { 404, "" };
    });
    // Every request to this server gets the same fixture with the disc id filled in, whatever its
    // target.
    WebServer mb([&](const std::string&) { return WebAnswer { 200, fixture("mb_two_releases.json", id) }; });
    const LookupResult r = lookUp(settingsFor(mb, &art));

    ASSERT_FALSE(r.failed) << r.notice;
    // The fixture's two releases are expected as candidates [0] and [1], in that order.
    ASSERT_EQ(r.candidates.size(), 2u);
    const DiscMetadata& first = r.candidates[0];
    EXPECT_EQ(first.source, Source::MusicBrainz);
    EXPECT_EQ(first.album, "Harbour Lights");
    EXPECT_EQ(first.catalog, "5012345678900"); // the barcode
    EXPECT_EQ(first.catalogNumber, "HRB 001"); // the first label's own number
    EXPECT_EQ(first.albumArtist, "Mira Holt & The Quays");
    EXPECT_EQ(first.year, 1999);
    EXPECT_EQ(first.discNumber, 1);
    EXPECT_EQ(first.discTotal, 1);
    EXPECT_EQ(first.mbReleaseId, "a1a1a1a1-0000-4000-8000-000000000001");
    EXPECT_EQ(first.mbReleaseGroupId, "a3a3a3a3-0000-4000-8000-000000000001");
    EXPECT_EQ(first.mbAlbumArtistId, "a2a2a2a2-0000-4000-8000-000000000001");
    EXPECT_EQ(first.mbDiscId, id);
    EXPECT_EQ(first.freedbId, "0f001d03");
    ASSERT_EQ(first.tracks.size(), 3u);
    EXPECT_EQ(first.tracks[0].title, "Low Tide");
    EXPECT_EQ(first.tracks[0].isrc, "GBAAA9900001");
    EXPECT_EQ(first.tracks[0].mbTrackId, "b1b1b1b1-0000-4000-8000-000000000001");
    EXPECT_EQ(first.tracks[0].mbRecordingId, "c1c1c1c1-0000-4000-8000-000000000001");
    EXPECT_EQ(first.tracks[2].title, "Lanterns (recording title)"); // empty track title: the recording's
    // artistOf counts tracks from 1, so 3 is the same track as tracks[2]. Its credit joins two
    // names with the credit's own join phrase.
    EXPECT_EQ(first.artistOf(3), "Mira Holt feat. Oskar Venn");
    EXPECT_EQ(first.cover.mime, "image/jpeg");
    EXPECT_EQ(std::string(first.cover.bytes.begin(), first.cover.bytes.end()), kJpeg);

    const DiscMetadata& second = r.candidates[1];
    EXPECT_EQ(second.discNumber, 2); // the medium whose discs hold our id, not the first one
    EXPECT_EQ(second.discTotal, 2);
    EXPECT_EQ(second.tracks.at(0).title, "Low Tide (demo)");
    EXPECT_EQ(second.year, 2004);
    // The note carries both the disc position and the second release's edition text.
    EXPECT_NE(second.releaseNote.find("disc 2 of 2"), std::string::npos);
    EXPECT_NE(second.releaseNote.find("deluxe edition"), std::string::npos);
    EXPECT_TRUE(second.cover.empty()); // the release says it has no front: not asked for

    // A known id needs one discid request; no toc query follows it.
    ASSERT_EQ(mb.targets().size(), 1u);
    // One call asks for recordings, artist credits, release groups, ISRCs and labels, as JSON.
    EXPECT_EQ(mb.targets()[0],
        "/ws/2/discid/" + id + "?inc=recordings+artist-credits+release-groups+isrcs+labels&fmt=json");
    EXPECT_EQ(art.targets().size(), 2u); // the archive's address, then where it redirected
    // Some header line must be a User-Agent that starts with the product name and ends with a part
    // opened by " ( " and closed by " )".
    bool agent = false;
    for (const auto& h : mb.headerLines())
        agent |= h.starts_with("User-Agent: Vellora/") && h.find(" ( ") != std::string::npos
            && h.ends_with(" )");
    EXPECT_TRUE(agent);
}

TEST(MusicBrainz, CompilationKeepsEachTracksArtist)
{
    const std::string id = discId();
    WebServer mb([&](const std::string&) { return WebAnswer { 200, fixture("mb_compilation.json", id) }; });
    const LookupResult r = lookUp(settingsFor(mb));
    ASSERT_EQ(r.candidates.size(), 1u) << r.notice;
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.albumArtist, "Various Artists");
    // variousArtists() holds while the per-track credits stay: tracks 1 and 2 keep their own
    // credits.
    EXPECT_TRUE(d.variousArtists());
    EXPECT_EQ(d.artistOf(1), "Lumen Choir");
    EXPECT_EQ(d.artistOf(2), "Dax Ferro vs. Kit Arden");
    EXPECT_EQ(d.artistOf(3), "Nell Osei"); // from the recording when the track has no credit
    EXPECT_EQ(d.year, 2011);
}

TEST(MusicBrainz, UnknownIdFallsBackToTheFuzzyTableLookup)
{
    // Only a toc query gets releases. The id query gets a 404 with a JSON error body, which must
    // count as not found and lead on to the toc query.
    WebServer mb([&](const std::string& target) {
        if (target.starts_with("/ws/2/discid/-?toc="))
            return WebAnswer { 200, fixture("mb_fuzzy.json") };
        return WebAnswer { 404, "{\"error\": \"Not Found\"}" };
    });
    const LookupResult r = lookUp(settingsFor(mb));
    ASSERT_EQ(r.candidates.size(), 1u) << r.notice;
    EXPECT_EQ(r.candidates[0].album, "Found By Its Table");
    EXPECT_EQ(r.candidates[0].discNumber, 2); // the medium with our track count
    EXPECT_EQ(r.candidates[0].tracks.at(2).title, "Third");
    // First the id request, then the toc request. Its toc reads first track 1, last track 3,
    // leadout 2378, then the offsets of threeTracks().
    ASSERT_EQ(mb.targets().size(), 2u);
    EXPECT_EQ(mb.targets()[1],
        "/ws/2/discid/"
        "-?toc=1+3+2378+150+900+1463&inc=recordings+artist-credits+release-groups+isrcs+labels&fmt=json");

    // Unknown both ways: nothing found, which is no failure.
    WebServer none([](const std::string&) { return WebAnswer { 404, "" }; });
    const LookupResult empty = lookUp(settingsFor(none));
    EXPECT_TRUE(empty.candidates.empty());
    EXPECT_FALSE(empty.failed);
}

TEST(MusicBrainz, BusyServerIsAskedOnceMoreAfterASecond)
{
    const std::string id = discId();
    // The first request gets a 503 and every later one gets the fixture. The count is atomic
    // because the handler updates it while the lookup runs.
    std::atomic<int> asked { 0 };
    // Arrival times of each request are pushed under the mutex and compared only after the lookup
    // has returned.
    std::vector<std::chrono::steady_clock::time_point> times;
    std::mutex lock;
    WebServer mb([&](const std::string&) {
        {
            std::lock_guard guard(lock);
            times.push_back(std::chrono::steady_clock::now());
        }
        if (asked++ == 0)
            return WebAnswer { 503, "slow down" };
        return WebAnswer { 200, fixture("mb_compilation.json", id) };
    });
    const LookupResult r = lookUp(settingsFor(mb));
    EXPECT_EQ(r.candidates.size(), 1u) << r.notice;
    ASSERT_EQ(times.size(), 2u);
    // The retry must come no sooner than 900 ms after the first request, not at once.
    EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(900));

    // Busy twice: a failure with a notice, and no third request.
    WebServer busy([](const std::string&) { return WebAnswer { 503, "" }; });
    const LookupResult failed = lookUp(settingsFor(busy));
    EXPECT_TRUE(failed.failed);
    // The notice names the status it gave up on.
    EXPECT_NE(failed.notice.find("503"), std::string::npos);
    // Two requests, the first try and one retry, and then the provider stops.
    EXPECT_EQ(busy.targets().size(), 2u);
}

TEST(MusicBrainz, HostileAnswers)
{
    const std::string id = discId();
    {
        // Wrong types and missing fields: the one usable release comes through, the rest is dropped.
        WebServer mb([&](const std::string&) {
            return WebAnswer { 200, fixture("mb_wrong_types.json", id) };
        });
        const LookupResult r = lookUp(settingsFor(mb));
        ASSERT_FALSE(r.failed) << r.notice;
        ASSERT_EQ(r.candidates.size(), 1u);
        const DiscMetadata& d = r.candidates[0];
        // The release with a usable id is kept. The fields the fixture breaks come back empty or
        // zero instead of failing the release.
        EXPECT_EQ(d.mbReleaseId, "99999999-0000-4000-8000-000000000001");
        EXPECT_EQ(d.album, "");
        EXPECT_EQ(d.year, 0);
        EXPECT_EQ(d.discNumber, 0);
        ASSERT_EQ(d.tracks.size(), 3u);
        EXPECT_EQ(d.tracks[0].artist, "Real Name");
        EXPECT_EQ(d.tracks[2].title, "Ctl chars title");
        // The track id that cannot be read is left empty while the same track's ISRC still comes
        // through, so fields are dropped one at a time, not whole tracks.
        EXPECT_EQ(d.tracks[2].mbTrackId, "");
        EXPECT_EQ(d.tracks[2].isrc, "GBBBB0000001");
        EXPECT_TRUE(d.cover.empty());
    }
    // Each case pairs one canned answer with whether the lookup must count as failed. An answer
    // with no releases key, or one whose releases is not a list, is an empty answer that still
    // succeeds.
    struct Case {
        const char* what;
        WebAnswer answer;
        bool failed;
    } cases[] = {
        { "bad JSON", { 200, "{\"releases\": [ {\"id\": " }, true },
        { "not an object", { 200, "[1, 2, 3]" }, true },
        { "empty body", { 200, "" }, true },
        { "no releases", { 200, "{\"id\": \"x\"}" }, false },
        { "releases not a list", { 200, "{\"releases\": \"many\"}" }, false },
        { "server error", { 500, "oops" }, true },
        { "a 10 MB title", { 200, "{\"releases\": [{\"title\": \"" + std::string(10 << 20, 'A') + "\"}]}" },
            true },
        { "deep nesting", { 200, std::string(100000, '[') + std::string(100000, ']') }, true },
        { "silence", { 200, "", {}, true }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebServer mb([&](const std::string&) { return c.answer; });
        MetaSettings s = settingsFor(mb);
        // The silence case is bounded by 1500 ms: the server never replies, so the client gives up
        // after this budget.
        s.timeout = std::chrono::milliseconds(1500);
        const LookupResult r = lookUp(s);
        // No case may yield a candidate, whether it fails or not.
        EXPECT_TRUE(r.candidates.empty());
        EXPECT_EQ(r.failed, c.failed) << r.notice;
        // A notice comes exactly when the lookup fails, so the two empty-but-valid answers end
        // with no notice.
        EXPECT_EQ(r.notice.empty(), !c.failed);
    }
}

// Answers that are small as text but huge as a parsed tree are refused before parsing, with the
// reason; the releases of a real answer still come through.
TEST(MusicBrainz, AnswersShapedLikeNoReleaseListAreRefusedUnparsed)
{
    // Builds part repeated times in a single allocation; for example ("0,", 3) gives "0,0,0,".
    auto repeated = [](const std::string& part, size_t times) {
        std::string out;
        out.reserve(part.size() * times);
        for (size_t i = 0; i < times; ++i)
            out += part;
        return out;
    };
    // 2<<20 is 2,097,152 brackets each way. 1<<20 copies of "{}," plus a last {} make 1,048,577
    // objects, and 2<<20 copies of "0," plus a last 0 make 2,097,153 numbers. reason is a piece of
    // the error text expected for each case.
    const struct {
        const char* what;
        std::string body;
        const char* reason;
    } cases[] = {
        { "4 MB of nesting", "{\"x\": " + std::string(2 << 20, '[') + std::string(2 << 20, ']') + "}",
            "nests deeper" },
        { "a million objects", "{\"releases\": [" + repeated("{},", 1 << 20) + "{}]}", "arrays and objects" },
        { "two million numbers", "{\"releases\": [" + repeated("0,", 2 << 20) + "0]}", "values" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // The parse must return false and leave in error a reason that contains the expected
        // words.
        EXPECT_FALSE(parseMusicBrainzReply(c.body, discId(), 3, 1, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Brackets and commas inside strings are text, not shape.
    std::string error;
    // Each part is [{,\" inside a JSON string: five characters ending in an escaped quote. 200000
    // parts give a million characters that must be skipped as text, and the escaped quote must not
    // end the string.
    const std::string quoted = "{\"releases\": [], \"note\": \"" + repeated("[{,\\\"", 200000) + "\"}";
    EXPECT_TRUE(parseMusicBrainzReply(quoted, discId(), 3, 1, error)) << error;
    // A real fixture still parses, so the shape guards do not refuse ordinary answers.
    EXPECT_TRUE(parseMusicBrainzReply(fixture("mb_two_releases.json", discId()), discId(), 3, 1, error))
        << error;
}

// A cover archive that never answers costs the lookup one time budget for all covers, not a wait per
// cover; the covers left out are named in a notice, and the releases come through without them.
TEST(MusicBrainz, SilentCoverArchiveCostsOneBudgetAndIsNoticed)
{
    const std::string id = discId();
    std::string body = fixture("mb_two_releases.json", id);
    // Flips the first "front": false in the fixture so that both releases want a cover, as the "2
    // of 2" notice confirms. 14 is the length of "front": false.
    body.replace(body.find("\"front\": false"), 14, "\"front\": true");
    WebServer mb([&](const std::string&) { return WebAnswer { 200, body }; });
    // The cover server reads each request and never answers it.
    WebServer art([](const std::string&) { return WebAnswer { 200, "", {}, true }; });
    MetaSettings s = settingsFor(mb, &art);
    s.timeout = std::chrono::milliseconds(1000);
    const LookupResult r = lookUp(s);
    EXPECT_FALSE(r.failed) << r.notice;
    ASSERT_EQ(r.candidates.size(), 2u);
    EXPECT_TRUE(r.candidates[0].cover.empty());
    EXPECT_EQ(art.targets().size(), 1u) << "the budget was spent on the first cover";
    // Both covers count as not fetched: the one asked for and the one never asked for.
    EXPECT_NE(r.notice.find("2 of 2 covers not fetched"), std::string::npos) << r.notice;
}

TEST(MusicBrainz, InvalidUtf8MakesTheAnswerUnusable)
{
    const std::string id = discId();
    // 11 is the length of "Night Ferry". The replacement title holds the byte sequence that the
    // test's name calls invalid UTF-8.
    std::string body = fixture("mb_compilation.json", id);
    body.replace(body.find("Night Ferry"), 11,
        "Night\xC3"
        "(Ferry");
    WebServer mb([&](const std::string&) { return WebAnswer { 200, body }; });
    const LookupResult r = lookUp(settingsFor(mb));
    // The JSON reader refuses text that is not UTF-8: the answer is unusable as a whole, never half-read.
    EXPECT_TRUE(r.candidates.empty());
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.notice.empty());
}

TEST(CoverArt, OnlyImagesWithinTheCapAreKept)
{
    // A body that the fetcher must keep as image/png, as its case below expects.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "IHDR";
    const std::string release = "a1a1a1a1-0000-4000-8000-000000000001";
    // Only the PNG and JPEG bodies may be kept. The large case is over kMaxCoverBytes by the
    // length of kJpeg. The redirect case points back at the very path asked for, so every hop
    // redirects again and the fetch must stop and refuse.
    struct Case {
        const char* what;
        WebAnswer answer;
        const char* mime; // empty: refused
    } cases[] = {
        { "png", { 200, png }, "image/png" },
        { "jpeg", { 200, kJpeg }, "image/jpeg" },
        { "html page", { 200, "<html>not an image</html>" }, "" },
        { "gif", { 200, "GIF89a......" }, "" },
        { "too large", { 200, kJpeg + std::string(kMaxCoverBytes, 'x') }, "" },
        { "missing", { 404, "" }, "" },
        { "redirect loop", { 302, "", { "Location: /release/" + release + "/front-500" } }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebServer art([&](const std::string&) { return c.answer; });
        CoverArt cover;
        std::string error;
        std::atomic<bool> cancel { false };
        // Each case has its own 5000 ms budget.
        const bool ok
            = fetchFrontCover(art.base(), release, cover, std::chrono::milliseconds(5000), cancel, error);
        // *c.mime != 0 is true for a non-empty mime, so those cases must succeed. Every refusal
        // must leave the cover with no mime and no bytes.
        EXPECT_EQ(ok, *c.mime != 0) << error;
        EXPECT_EQ(cover.mime, c.mime);
        EXPECT_EQ(ok, !cover.bytes.empty());
    }
    CoverArt cover;
    std::string error;
    std::atomic<bool> cancel { false };
    // A release id made of path segments, sent to an address the test does not serve, must come
    // back false.
    EXPECT_FALSE(fetchFrontCover(
        "http://127.0.0.1:9", "../../etc", cover, std::chrono::milliseconds(500), cancel, error));
}
