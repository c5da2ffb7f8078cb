// The CDDB server as a source (cddb.cgi on 127.0.0.1), and CD-Text from a disc image's cue sheet.
#include "discgen.h"
#include "meta/cddb_provider.h"
#include "meta/cdtext_provider.h"
#include "test_support.h"
#include "web_server.h"

#include <gtest/gtest.h>

using namespace vlr::meta;
using metatest::WebAnswer;
using metatest::WebServer;

namespace {

// Offsets are in frames at 75 per second, so tracks start at 2, 12 and 19 seconds, and the leadout
// 2378 is 31 seconds in. Under the freedb formula the digit sums 2 + 3 + 10 = 15 (0x0f), the
// playing time 31 − 2 = 29 (0x1d) and 3 tracks give 0f001d03.
DiscQuery threeTracks(char drive = 0)
{
    DiscQuery q;
    q.drive = drive;
    q.tracks = { { 1, 150, false }, { 2, 900, false }, { 3, 1463, false } };
    q.leadout = 2378;
    return q;
}

// Runs one CDDB lookup with a cancel flag that is never set.
LookupResult askCddb(const MetaSettings& s)
{
    std::atomic<bool> cancel { false };
    return CddbProvider(s).lookup(threeTracks(), cancel);
}

} // namespace

TEST(Cddb, QueryThenReadWithTheUsersAddressInTheGreeting)
{
    // The query is answered only when it carries the id, 3 tracks, the three offsets and 31 total
    // seconds, each followed by '&' so that no extra field can hide in it. Any other command gets
    // a 500.
    WebServer server([](const std::string& target) {
        if (target.find("cmd=cddb+query+0f001d03+3+150+900+1463+31&") != std::string::npos)
            return WebAnswer { 200, "200 rock 0f001d03 Mira Holt / Tides\r\n" };
        if (target.find("cmd=cddb+read+rock+0f001d03&") != std::string::npos)
            return WebAnswer { 200,
                "210 rock 0f001d03\r\nDISCID=0f001d03\r\nDTITLE=Mira Holt / Tides\r\nDYEAR=1999\r\n"
                "DGENRE=Pop\r\nTTITLE0=Low\r\nTTITLE1=Mid\r\nTTITLE2=High\r\n.\r\n" };
        return WebAnswer { 200, "500 Command syntax error\r\n" };
    });
    MetaSettings s;
    s.cddbUrl = server.base() + "/~cddb/cddb.cgi";
    // In each request's hello field the address is split at '@' into user and host, joined by '+'
    // with the client name and version, and followed by proto=6.
    s.email = "mira.h@example.org";
    const LookupResult r = askCddb(s);
    ASSERT_EQ(r.candidates.size(), 1u) << r.notice;
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.source, Source::Cddb);
    // DTITLE "Mira Holt / Tides" is split at " / " into album artist and album.
    EXPECT_EQ(d.albumArtist, "Mira Holt");
    EXPECT_EQ(d.album, "Tides");
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.genre, "Pop");
    EXPECT_EQ(d.cddbCategory, "rock");
    EXPECT_EQ(d.tracks.at(2).title, "High");
    const auto targets = server.targets();
    // Exactly two requests are made, the query and then the read, and the read uses the category
    // the query returned, rock.
    ASSERT_EQ(targets.size(), 2u);
    for (const auto& t : targets) {
        EXPECT_TRUE(t.starts_with("/~cddb/cddb.cgi?cmd=cddb+")) << t;
        EXPECT_TRUE(t.ends_with("&hello=mira.h+example.org+Vellora+" VELLORA_TEST_VERSION "&proto=6")) << t;
    }
}

TEST(Cddb, WithoutAnAddressNothingIsSent)
{
    int asked = 0;
    // Counts every request; it must still be zero after all four addresses.
    WebServer server([&](const std::string&) {
        ++asked;
        return WebAnswer { 200, "202 No match\r\n" };
    });
    MetaSettings s;
    s.cddbUrl = server.base() + "/~cddb/cddb.cgi";
    // Each address is refused before any request: an empty one, one with no '@', one with two, and
    // one with a line break. The result is no candidates and no failure, only a notice mentioning
    // e-mail.
    for (const char* email : { "", "not an address", "a@b@c", "x@y\r\nHost: evil" }) {
        SCOPED_TRACE(email);
        s.email = email;
        const LookupResult r = askCddb(s);
        EXPECT_TRUE(r.candidates.empty());
        EXPECT_FALSE(r.failed);
        EXPECT_NE(r.notice.find("e-mail"), std::string::npos);
    }
    EXPECT_EQ(asked, 0);
}

TEST(Cddb, RefusalsAndBrokenAnswersAreReported)
{
    // Only 202, no match, is a quiet outcome. A 500 refusal, text that is not CDDB, an HTTP 404
    // and a 211 list missing its closing "." line all set failed.
    struct Case {
        const char* what;
        WebAnswer answer;
        bool failed;
    } cases[] = {
        { "no match", { 200, "202 No match for disc ID 0f001d03.\r\n" }, false },
        { "unknown client", { 200, "500 Unknown developer email\r\n" }, true },
        { "not CDDB", { 200, "<html>hello</html>" }, true },
        { "not found", { 404, "" }, true },
        { "list without its end", { 200, "211 close matches\r\nrock 0f001d03 A / B\r\n" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler captures c by reference and the server lives only for this iteration, so
        // each case is served its own answer.
        WebServer server([&](const std::string&) { return c.answer; });
        MetaSettings s;
        s.cddbUrl = server.base() + "/~cddb/cddb.cgi";
        s.email = "me@example.org";
        const LookupResult r = askCddb(s);
        EXPECT_TRUE(r.candidates.empty());
        EXPECT_EQ(r.failed, c.failed) << r.notice;
    }
}

TEST(CdText, CueSheetTextCommandsReachTheMetadata)
{
    testsupport::ScopedTempDir dir;
    // Track lengths of 750, 563 and 915 frames from offset 150 give starts at 900 and 1463 and an
    // end at 2378, the same layout threeTracks queries.
    const auto image = discgen::writeImage(dir.path().string(), "texts",
        { { discgen::Kind::Audio, 750 }, { discgen::Kind::Audio, 563 }, { discgen::Kind::Audio, 915 } });
    auto bytes = testsupport::readFile(image.cue);
    std::string cue(bytes.begin(), bytes.end());
    // Disc-level commands before the first FILE; each track's after its TRACK line.
    cue = "REM GENRE \"Folk\"\nREM DATE 1994-05-02\nREM DISCID 0F001D03\nREM COMMENT \"ExactAudioCopy "
          "v1.0\"\n"
          "CATALOG 0012345678905\nPERFORMER \"Mira Holt\"\nTITLE \"Caf\xE9 Songs\"\nSONGWRITER \"M. Holt\"\n"
        + cue;
    // Each text is inserted after the line holding the next TRACK, and at advances past it, so the
    // texts go under tracks 1, 2 and 3 in turn. Track 2 carries a malformed ISRC, and track 3 a
    // title shaped like a path.
    const char* perTrack[] = {
        "    TITLE \"Low Tide\"\n    ISRC GBAAA9900001\n",
        "    TITLE \"Gull\"\n    PERFORMER \"Dax Ferro\"\n    SONGWRITER \"D. Ferro\"\n    ISRC BAD\n",
        "    TITLE \"../../etc/passwd\"\n",
    };
    size_t at = 0;
    for (const char* text : perTrack) {
        at = cue.find("TRACK", at);
        at = cue.find('\n', at) + 1;
        cue.insert(at, text);
    }
    testsupport::writeFile(image.cue, cue);
    // VELLORA_DRIVES maps drive letters to sheets, separated by ';'. E names a file that does not
    // exist, and Z is not listed.
    testsupport::ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue + ";E=/nowhere/none.cue");

    std::atomic<bool> cancel { false };
    const LookupResult r = CdTextProvider().lookup(threeTracks('D'), cancel);
    ASSERT_EQ(r.candidates.size(), 1u) << r.notice;
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.source, Source::CdText);
    // The Latin-1 byte 0xE9 arrives as its UTF-8 form, C3 A9.
    EXPECT_EQ(d.album, "Caf\xC3\xA9 Songs"); // a Latin-1 sheet read as such
    EXPECT_EQ(d.albumArtist, "Mira Holt");
    EXPECT_EQ(d.catalog, "0012345678905");
    EXPECT_EQ(d.genre, "Folk");
    // The year is the leading part of REM DATE, 1994.
    EXPECT_EQ(d.year, 1994);
    EXPECT_EQ(d.comment, "ExactAudioCopy v1.0");
    EXPECT_EQ(d.tracks.at(0).title, "Low Tide");
    EXPECT_EQ(d.tracks.at(0).isrc, "GBAAA9900001");
    EXPECT_EQ(d.artistOf(2), "Dax Ferro");
    EXPECT_EQ(d.tracks.at(1).composer, "D. Ferro");
    EXPECT_EQ(d.tracks.at(1).isrc, ""); // malformed code dropped
    EXPECT_EQ(d.tracks.at(2).title, "../../etc/passwd"); // text only; file names made from it are made safe
    // Track 3 has no PERFORMER of its own, so its artist falls back to the album artist.
    EXPECT_EQ(d.artistOf(3), "Mira Holt");
    // The id is reported in lower case, while REM DISCID gave it in upper case.
    EXPECT_EQ(d.freedbId, "0f001d03");

    // A sheet without text, and an empty drive: nothing found, no failure.
    for (char drive : { 'E', 'Z' }) {
        // Neither drive yields text, and neither counts as a failure.
        const LookupResult none = CdTextProvider().lookup(threeTracks(drive), cancel);
        EXPECT_TRUE(none.candidates.empty());
        EXPECT_FALSE(none.failed);
    }
}

// The same texts from a cdrdao .toc: the first language's CD_TEXT, ISRC and CATALOG.
TEST(CdText, TocSheetTextsReachTheMetadata)
{
    testsupport::ScopedTempDir dir;
    discgen::Options options;
    options.toc = true;
    const auto image = discgen::writeImage(dir.path().string(), "texts",
        { { discgen::Kind::Audio, 750 }, { discgen::Kind::Audio, 563 }, { discgen::Kind::Audio, 915 } },
        options);
    std::string toc = testsupport::readText(image.toc);
    // "CD_DA\n" is 6 characters, so the replacement keeps it and adds the disc-level CATALOG and
    // CD_TEXT right after it; only language 0 is defined.
    toc.replace(toc.find("CD_DA\n"), 6,
        "CD_DA\nCATALOG \"0012345678905\"\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n"
        "  LANGUAGE 0 {\n    TITLE \"Harbour\"\n    PERFORMER \"Mira Holt\"\n    GENRE { 0,  9, "
        "70,111,108,107,  0}\n"
        "  }\n}\n");
    const char* perTrack[] = {
        "ISRC \"GBAAA9900001\"\nCD_TEXT { LANGUAGE 0 { TITLE \"Low Tide\" } }\n",
        "CD_TEXT { LANGUAGE 0 { TITLE \"Gull\" PERFORMER \"Dax Ferro\" SONGWRITER \"D. Ferro\" } }\n",
        "",
    };
    size_t at = 0;
    for (const char* text : perTrack) {
        // 12 is the length of "TRACK AUDIO\n", so each text lands at the start of the line after
        // it. The empty third entry leaves track 3 without text.
        at = toc.find("TRACK AUDIO\n", at) + 12;
        toc.insert(at, text);
    }
    testsupport::writeFile(image.toc, toc);
    testsupport::ScopedEnv drives("VELLORA_DRIVES", "D=" + image.toc);

    std::atomic<bool> cancel { false };
    const LookupResult r = CdTextProvider().lookup(threeTracks('D'), cancel);
    ASSERT_EQ(r.candidates.size(), 1u) << r.notice;
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.album, "Harbour");
    EXPECT_EQ(d.albumArtist, "Mira Holt");
    EXPECT_EQ(d.catalog, "0012345678905");
    EXPECT_EQ(d.tracks.at(0).title, "Low Tide");
    EXPECT_EQ(d.tracks.at(0).isrc, "GBAAA9900001");
    EXPECT_EQ(d.artistOf(2), "Dax Ferro");
    EXPECT_EQ(d.tracks.at(1).composer, "D. Ferro");
    EXPECT_EQ(d.artistOf(3), "Mira Holt");
    // The toc carries no disc id line, yet the same id appears, matching the one the track layout
    // gives at threeTracks.
    EXPECT_EQ(d.freedbId, "0f001d03");
}
