// The CUETools database as a metadata source, against a database of our own on 127.0.0.1: the request
// it makes, what it takes from the metadata records, where it stands in the whole lookup.
#include "meta/ctdb_metadata.h"
#include "meta/ctdb_provider.h"
#include "meta/disc_lookup.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace vlr::meta;
using metatest::WebAnswer;
using metatest::WebServer;

namespace {

// The three-track disc of the freedb vectors: CTDB table "0:750:1313:2228".
DiscQuery threeTracks()
{
    // Offsets are in sectors with the usual 150-sector lead-in, so the table in the CTDB query is
    // each offset minus 150: 150, 900 and 1463 become 0, 750 and 1313, and the lead-out 2378
    // becomes 2228.
    DiscQuery q;
    q.tracks = { { 1, 150, false }, { 2, 900, false }, { 3, 1463, false } };
    q.leadout = 2378;
    return q;
}

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "tiny png body";
// The server in the first test answers the records only for this exact target, so any change in
// parameter order or values leaves that lookup with nothing.
const std::string kTarget = "/lookup2.php?version=3&ctdb=0&fuzzy=0&metadata=default&toc=0:750:1313:2228";

// Three records as the database's serializer writes them: one for our disc with two covers, one of
// another pressing (four tracks), one from Discogs with a year that is no number.
std::string reply(const std::string& base)
{
    // The base address is spliced into every cover URI so that cover fetches come back to the same
    // test server. The server answers the record query and front.png; missing.jpg and any other
    // target get a 404, so only the primary cover of the first record arrives.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ctdb xmlns=\"http://db.cuetools.net/ns/mmd-1.0#\" "
           "xmlns:ext=\"http://db.cuetools.net/ns/ext-1.0#\">\n"
           " <metadata source=\"musicbrainz\" id=\"a1a1a1a1-0000-4000-8000-000000000001\" artist=\"Mira Holt "
           "&amp; The Quays\" album=\"Harbour&#10;Lights\" year=\"1999\" discnumber=\"1\" disccount=\"2\" "
           "discname=\"Tides\" infourl=\"http://mb.example/release/x\" barcode=\"5012345678900\" "
           "genre=\"Folk\" relevance=\"100\">\n"
           "  <track name=\"Low Tide\"/>\n"
           "  <track name=\"Mid &#8220;Water&#8221;\" artist=\"Oskar Venn\"/>\n"
           "  <track name=\"High\"/>\n"
           "  <label name=\"Quay Records\" catno=\"QR 001\"/>\n"
           "  <label name=\"Second Label\" catno=\"SL 9\"/>\n"
           "  <release country=\"GB\" date=\"1999-05-01\"/>\n"
           "  <coverart uri=\""
        + base + "/small.jpg\" uri150=\"" + base
        + "/small-150.jpg\" width=\"150\" "
          "height=\"150\" primary=\"false\"/>\n"
          "  <coverart uri=\""
        + base + "/front.png\" uri150=\"" + base
        + "/front-150.png\" width=\"500\" "
          "height=\"500\" primary=\"true\"/>\n"
          "  <extra>free text, passed over</extra>\n"
          " </metadata>\n"
          " <metadata source=\"freedb\" id=\"rock/0f001d04\" artist=\"Someone\" album=\"Four Tracks\">\n"
          "  <track name=\"1\"/><track name=\"2\"/><track name=\"3\"/><track name=\"4\"/>\n"
          " </metadata>\n"
          " <metadata source=\"discogs\" id=\"123456\" artist=\"Mira Holt\" album=\"Harbour Lights\" "
          "year=\"19x9\" relevance=\"60\">\n"
          "  <track name=\"Low Tide\"/><track name=\"Mid\"/><track name=\"High\"/>\n"
          "  <coverart uri=\""
        + base
        + "/missing.jpg\" primary=\"1\"/>\n"
          "  <coverart uri=\"javascript:alert(1)\"/>\n"
          " </metadata>\n"
          "</ctdb>\n";
}

// Every service other than the one under test gets the loopback address on port 9, so the lookups
// here reach only the servers each test starts. The 3000 ms time-out is the provider's limit for a
// request.
MetaSettings settingsFor(const std::string& ctdb, const std::string& musicBrainz = "http://127.0.0.1:9")
{
    MetaSettings s;
    s.ctdbUrl = ctdb;
    s.musicBrainzUrl = musicBrainz;
    s.coverArtUrl = "http://127.0.0.1:9";
    s.cddbUrl = "http://127.0.0.1:9";
    s.timeout = std::chrono::milliseconds(3000);
    return s;
}

} // namespace

TEST(CtdbMetadata, RecordsForOurDiscBecomeCandidatesWithTheirPrimaryCover)
{
    // The handler captures base by reference and reads it only when a request arrives. It is
    // filled in after the server starts, because the address is known only then.
    std::string base;
    WebServer ctdb([&](const std::string& target) {
        if (target == kTarget)
            return WebAnswer { 200, reply(base), { "Content-Type: text/xml; charset=UTF-8" } };
        if (target == "/front.png")
            return WebAnswer { 200, kPng };
        return WebAnswer { 404, "Not Found" };
    });
    base = ctdb.base();
    std::atomic<bool> cancel { false };
    // The provider is called directly and returns when the lookup has finished; the cancel flag
    // stays false throughout.
    const LookupResult r = CtdbProvider(settingsFor(base)).lookup(threeTracks(), cancel);

    ASSERT_FALSE(r.failed) << r.notice;
    EXPECT_EQ(r.notice, "");
    ASSERT_EQ(r.candidates.size(), 2u) << "the four-track record is of another disc";
    const DiscMetadata& mb = r.candidates[0];
    EXPECT_EQ(mb.source, Source::Ctdb);
    EXPECT_EQ(mb.albumArtist, "Mira Holt & The Quays");
    EXPECT_EQ(mb.album, "Harbour Lights") << "a line break in outside text becomes a blank";
    EXPECT_EQ(mb.year, 1999);
    EXPECT_EQ(mb.discNumber, 1);
    EXPECT_EQ(mb.discTotal, 2);
    EXPECT_EQ(mb.genre, "Folk");
    EXPECT_EQ(mb.catalog, "5012345678900");
    EXPECT_EQ(mb.catalogNumber, "QR 001");
    EXPECT_EQ(mb.mbReleaseId, "a1a1a1a1-0000-4000-8000-000000000001");
    // The freedb id comes from the disc's own table (0f001d03, the freedb vector for these
    // offsets), not from any record id: the dropped freedb record carries rock/0f001d04.
    EXPECT_EQ(mb.freedbId, "0f001d03");
    // MusicBrainz disc ids are 28 characters of base64 text, as in the published vectors of
    // disc_id_test.
    EXPECT_EQ(mb.mbDiscId.size(), 28u);
    // The note is built from the date and country, then each label with its catalogue number, then
    // disc n of m, then the disc name, and last the source.
    EXPECT_EQ(mb.releaseNote,
        "1999-05-01 GB, Quay Records QR 001, Second Label SL 9, disc 1 of 2, Tides, from musicbrainz");
    ASSERT_EQ(mb.tracks.size(), 3u);
    EXPECT_EQ(mb.tracks[1].number, 2);
    // The numeric character references &#8220; and &#8221; in the attribute become the curly
    // quotes U+201C and U+201D.
    EXPECT_EQ(mb.tracks[1].title, "Mid \u201cWater\u201d");
    // Track 2 has an artist attribute of its own, so it keeps it; track 3 has none and falls back
    // to the album artist.
    EXPECT_EQ(mb.artistOf(2), "Oskar Venn");
    EXPECT_EQ(mb.artistOf(3), "Mira Holt & The Quays");
    EXPECT_EQ(mb.cover.mime, "image/png") << "the primary cover, though listed second";
    EXPECT_EQ(std::string(mb.cover.bytes.begin(), mb.cover.bytes.end()), kPng);

    const DiscMetadata& discogs = r.candidates[1];
    // The year attribute "19x9" does not parse as a number, so the year stays 0.
    EXPECT_EQ(discogs.year, 0) << "a year that does not read is unknown";
    EXPECT_EQ(discogs.mbReleaseId, "") << "a Discogs id is no MusicBrainz release";
    EXPECT_EQ(discogs.releaseNote, "from discogs");
    // missing.jpg is requested but answered with a 404. The javascript: URI never reaches the
    // server, as the request list below shows.
    EXPECT_TRUE(discogs.cover.empty()) << "its one fetchable cover is not there";

    const auto targets = ctdb.targets();
    // These are the only requests, in order: the record query, the primary cover of the first
    // record, and the one http cover of the Discogs record. small.jpg is never fetched, because
    // only the primary cover is taken.
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0], kTarget);
    EXPECT_EQ(targets[1], "/front.png");
    EXPECT_EQ(targets[2], "/missing.jpg");
}

TEST(CtdbMetadata, AnswersThatAreNotRecordsAndLookupsThatAreOff)
{
    // Each case pairs a server answer with the expected failed flag and a fragment of the expected
    // notice.
    const struct {
        WebAnswer answer;
        bool failed;
        const char* notice; // part of it; "" none
    } cases[] = {
        { { 404, "Not Found" }, false, "" },
        { { 200, "<ctdb><entry crc32=\"1\" confidence=\"1\"/></ctdb>" }, false, "" },
        { { 500, "busy" }, true, "CUETools database: HTTP status 500" },
        { { 200, "<html>busy</html>" }, true, "CUETools database: the root element is <html>" },
        { { 200, "<ctdb><metadata album=\"cut" }, true, "CUETools database: malformed tag" },
    };
    for (const auto& c : cases) {
        // A fresh server per case answers every target with that case's answer; c is captured by
        // reference and stays valid for the whole loop body.
        WebServer ctdb([&](const std::string&) { return c.answer; });
        std::atomic<bool> cancel { false };
        const LookupResult r = CtdbProvider(settingsFor(ctdb.base())).lookup(threeTracks(), cancel);
        EXPECT_TRUE(r.candidates.empty()) << c.answer.body;
        EXPECT_EQ(r.failed, c.failed) << c.answer.body;
        EXPECT_NE(r.notice.find(c.notice), std::string::npos) << c.answer.body << ": " << r.notice;
        EXPECT_EQ(r.notice.empty(), !*c.notice) << r.notice;
    }
    // No address: not asked, and nothing said (every lookup passes by it).
    std::atomic<bool> cancel { false };
    // An empty CTDB address makes no request and reports neither a failure nor a notice.
    const LookupResult off = CtdbProvider(settingsFor("")).lookup(threeTracks(), cancel);
    EXPECT_TRUE(off.candidates.empty());
    EXPECT_FALSE(off.failed);
    EXPECT_EQ(off.notice, "");
}

TEST(CtdbMetadata, AskedAfterMusicBrainzOnlyWhenItDoesNotKnowTheDisc)
{
    std::string base;
    WebServer ctdb([&](const std::string&) { return WebAnswer { 200, reply(base) }; });
    base = ctdb.base();
    WebServer unknown([](const std::string&) { return WebAnswer { 404, "" }; });
    std::atomic<bool> cancel { false };
    // lookUpDisc runs the whole chain of sources with the settings below, not just one provider.
    const LookupOutcome found
        = lookUpDisc(threeTracks(), Source::None, settingsFor(base, unknown.base()), cancel);
    ASSERT_EQ(found.candidates.size(), 2u);
    EXPECT_EQ(found.candidates[0].source, Source::Ctdb);
    EXPECT_EQ(unknown.targets().size(), 2u) << "the disc id, then the fuzzy table of contents";
    EXPECT_EQ(std::string(sourceName(Source::Ctdb)), "ctdb");

    // MusicBrainz knows it: the database is not asked.
    const std::string known
        = "{\"releases\":[{\"id\":\"a1a1a1a1-0000-4000-8000-000000000001\",\"title\":\"T\","
          "\"media\":[{\"position\":1,\"track-count\":3,\"tracks\":[{\"title\":\"a\"},"
          "{\"title\":\"b\"},{\"title\":\"c\"}]}]}]}";
    // This MusicBrainz answer holds one release whose medium has three tracks, matching the disc.
    WebServer mb([&](const std::string&) { return WebAnswer { 200, known }; });
    MetaSettings s = settingsFor(base, mb.base());
    s.coverArt = false;
    const size_t asked = ctdb.targets().size();
    const LookupOutcome first = lookUpDisc(threeTracks(), Source::None, s, cancel);
    ASSERT_EQ(first.candidates.size(), 1u);
    EXPECT_EQ(first.candidates[0].source, Source::MusicBrainz);
    EXPECT_EQ(ctdb.targets().size(), asked);
}
