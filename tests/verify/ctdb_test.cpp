// The CUETools database's checksums against the reference vectors of reference_ctdb.py (every offset
// kind, pieces of any size, unread tracks), its replies (well-formed, refused), the lookup over loopback
// HTTP and how a rip's checksums compare with the entries.
#include "loopback_server.h"
#include "verify/ctdb_lookup.h"
#include "verify/ctdb_verify.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vlr::verify;

// The synthetic disc of reference_ctdb.py: LCG words, tracks of 500, 300 and 600 sectors.
std::vector<std::shared_ptr<const CtdbTrackCrcs>> lcgTracks(size_t piece, int skip = -1)
{
    // The one generator runs on across all three tracks, so each track gets different words.
    // Changing the seed, the step or the track order changes every expected checksum in kVectors.
    uint32_t x = 0x12345678;
    std::vector<std::shared_ptr<const CtdbTrackCrcs>> tracks;
    for (uint32_t sectors : { 500u, 300u, 600u }) {
        std::vector<uint8_t> pcm;
        // 588 stereo samples of 4 bytes make one 2352-byte CD sector. The bound is widened to 64
        // bits before the multiply.
        for (uint64_t i = 0; i < uint64_t { sectors } * 588; ++i) {
            x = x * 1664525u + 1013904223u;
            // Each 32-bit word is stored low byte first and makes one stereo sample.
            for (int b = 0; b < 4; ++b)
                pcm.push_back(static_cast<uint8_t>(x >> (8 * b)));
        }
        // The checksum object is given the track's length in samples before any bytes arrive.
        auto t = std::make_shared<CtdbTrackCrcs>(uint64_t { sectors } * 588);
        // The last piece is cut to what is left. With piece 1001, track 1's 1,176,000 bytes take
        // 1174 full pieces (1,175,174 bytes) and a last call of 826 bytes.
        for (size_t at = 0; at < pcm.size(); at += piece)
            t->feed(pcm.data() + at, std::min(piece, pcm.size() - at));
        // A track whose index equals skip is still fed but then stored as a null pointer, which is
        // how it is passed on as unread. The default -1 never matches.
        tracks.push_back(static_cast<int>(tracks.size()) == skip ? nullptr : t);
    }
    return tracks;
}

// These are the lengths in samples of the same 500, 300 and 600 sectors. The disc object takes
// them apart from the per-track data.
const std::vector<uint64_t> kLcgSamples { 500 * 588, 300 * 588, 600 * 588 };

// One reference row: an offset in samples, the whole-disc CRC at that offset, and each track's CRC
// at it.
struct Vector {
    int32_t offset;
    uint32_t disc;
    uint32_t tracks[3];
};
// Output of reference_ctdb.py.
const Vector kVectors[] = {
    { 0, 0x1abcb449, { 0x82bdc1f5, 0x0180fa79, 0x81044cd6 } },
    { 6, 0x63279c35, { 0x573eb93c, 0xa4999510, 0x17d6fd6c } },
    { -30, 0xdcbc3671, { 0x352e09d7, 0x4cb1ef4f, 0x1ab2695b } },
    { 2939, 0x9694cd65, { 0x8f33ea87, 0xbb0e3dd0, 0x3994f691 } },
    { -2939, 0x950a1ef7, { 0x43804422, 0xe0750589, 0x3d285ae0 } },
};

TEST(CtdbChecksums, MatchTheReferenceAtEveryOffsetFedInAnyPieces)
{
    // 3 bytes splits samples across calls, 1001 fits neither samples nor sectors, and 1 << 20
    // hands over most of a track at once. Every split must give the same CRCs.
    for (size_t piece : { size_t { 1001 }, size_t { 3 }, size_t { 1 << 20 } }) {
        const CtdbDiscCrcs disc(kLcgSamples, lcgTracks(piece));
        for (const auto& v : kVectors) {
            SCOPED_TRACE("piece " + std::to_string(piece) + ", offset " + std::to_string(v.offset));
            EXPECT_EQ(disc.disc(v.offset), v.disc);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(disc.track(k, v.offset), v.tracks[k]) << "track " << k + 1;
        }
        // kVectors shows 2939 and -2939 are accepted, so 2940 is the first offset refused.
        EXPECT_EQ(disc.disc(2940), std::nullopt) << "beyond the offsets the database allows";
    }
}

TEST(CtdbChecksums, WindowsTouchingAnUnreadTrackHaveNone)
{
    // Pieces of 4096 bytes; track index 1 (track 2) is left unread.
    const CtdbDiscCrcs disc(kLcgSamples, lcgTracks(4096, 1));
    // The whole-disc CRC spans every track, so one unread track leaves it absent.
    EXPECT_EQ(disc.disc(0), std::nullopt);
    EXPECT_EQ(disc.track(0, 0), 0x82bdc1f5u);
    EXPECT_EQ(disc.track(0, -30), 0x352e09d7u) << "stays inside track 1";
    EXPECT_EQ(disc.track(0, 6), std::nullopt) << "reaches into track 2";
    EXPECT_EQ(disc.track(1, 0), std::nullopt);
    // At +6, track 3's window runs past the disc's last track rather than into the unread one, so
    // it is still computed.
    EXPECT_EQ(disc.track(2, 6), 0x17d6fd6cu);
    // At -30, track 3's window begins in the last samples of track 2, which was not read.
    EXPECT_EQ(disc.track(2, -30), std::nullopt);
}

TEST(CtdbReply, EntriesAreReadAndBadRepliesRefused)
{
    // The reply mixes both quote styles, a decoded entity, an entry with a separate closing tag
    // and a metadata element. The metadata element must be skipped, not read as an entry.
    const std::string good
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<ctdb xmlns=\"http://db.cuetools.net/ns/mmd-1.0#\">\n"
          " <entry id=\"41\" crc32=\"1abcb449\" confidence=\"7\" npar=\"16\" stride=\"5880\" "
          "hasparity=\"/parity/41?a=1&amp;b=2\" syndrome=\"QUJD\" "
          "trackcrcs=\"82bdc1f5 0180fa79 81044cd6\" toc=\"0:500:800:1400\"/>\n"
          " <entry id='42' crc32='0' confidence='1' parity='x' toc='0:1400'></entry>\n"
          " <metadata source=\"musicbrainz\" artist=\"A &#x26; B\"><track name=\"x\"/></metadata>\n"
          "</ctdb>\n";
    std::vector<CtdbEntry> entries;
    std::string error;
    ASSERT_TRUE(parseCtdbReply(good, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "41");
    EXPECT_EQ(entries[0].crc32, 0x1abcb449u);
    EXPECT_EQ(entries[0].confidence, 7u);
    EXPECT_EQ(entries[0].npar, 16u);
    EXPECT_EQ(entries[0].stride, 5880u);
    // The &amp; in the attribute comes back as a plain ampersand.
    EXPECT_EQ(entries[0].parityUrl, "/parity/41?a=1&b=2");
    EXPECT_EQ(entries[0].syndrome, "QUJD");
    EXPECT_EQ(entries[0].trackCrcs, (std::vector<uint32_t> { 0x82bdc1f5, 0x0180fa79, 0x81044cd6 }));
    EXPECT_EQ(entries[0].toc, "0:500:800:1400");
    // An entry without trackcrcs is still read, with an empty list.
    EXPECT_TRUE(entries[1].trackCrcs.empty());
    EXPECT_EQ(entries[1].parity, "x");

    // 1001 entries make the reply one over the limit named in the expected error.
    std::string many = "<ctdb>";
    for (int i = 0; i <= 1000; ++i)
        many += "<entry crc32=\"1\" confidence=\"1\"/>";
    many += "</ctdb>";
    const struct {
        std::string body, why;
    } bad[] = {
        { "", "empty" },
        { "Not Found", "no <ctdb>" },
        { "x<ctdb/>", "text outside" },
        { "<html><body>busy</body></html>", "not <ctdb>" },
        { "<ctdb><entry crc32=\"1\" confidence=\"1\"/>", "cut short" },
        { "<ctdb><entry crc32=\"xyz\" confidence=\"1\"/></ctdb>", "crc32" },
        { "<ctdb><entry crc32=\"123456789\" confidence=\"1\"/></ctdb>", "crc32" },
        { "<ctdb><entry crc32=\"1\"/></ctdb>", "confidence" },
        { "<ctdb><entry crc32=\"1\" confidence=\"1\" trackcrcs=\"12 zz\"/></ctdb>", "track CRCs" },
        { "<ctdb><entry crc32=\"1\" confidence=\"1\" toc=\"a&bogus;\"/></ctdb>", "malformed tag" },
        { "<ctdb><entry crc32=1 confidence=\"1\"/></ctdb>", "malformed tag" },
        { "<ctdb></entry></ctdb>", "mismatched" },
        { "<!DOCTYPE x [<!ENTITY a \"b\">]><ctdb/>", "document type" },
        { "<ctdb/><ctdb/>", "second root" },
        { many, "more than 1000 entries" },
        { std::string(kMaxCtdbReplyBytes + 1, ' '), "larger than" },
    };
    for (const auto& b : bad) {
        // Each bad reply's message is checked on its own, so earlier text must not linger.
        error.clear();
        EXPECT_FALSE(parseCtdbReply(b.body, entries, error)) << b.body.substr(0, 60);
        EXPECT_NE(error.find(b.why), std::string::npos) << b.body.substr(0, 60) << ": " << error;
        // entries still holds the good reply's two entries when the first bad one is parsed. This
        // check shows a refused reply leaves the output empty, not holding old or partial entries.
        EXPECT_TRUE(entries.empty());
    }
}

TEST(CtdbLookupTest, TocUrlAndTheServersAnswers)
{
    // An Enhanced CD: the data track marked, the real lead-out last.
    DiscLayout ladyhawke;
    const uint32_t starts[]
        = { 0, 15537, 31691, 50866, 66466, 81202, 99409, 115920, 133093, 149847, 161560, 177682 };
    for (uint32_t i = 0; i < 12; ++i)
        ladyhawke.tracks.push_back({ i + 1, starts[i], true });
    // Track 13 is the data track (audio false). In the TOC string below its start is written
    // negated.
    ladyhawke.tracks.push_back({ 13, 207106, false });
    ladyhawke.leadout = 210385;
    // Sector starts are joined by colons, a data track's start is negated, and the lead-out comes
    // last.
    EXPECT_EQ(ctdbToc(ladyhawke),
        "0:15537:31691:50866:66466:81202:99409:115920:133093:149847:161560:177682:-207106:210385");
    // The base's trailing slash is not doubled before lookup2.php.
    EXPECT_EQ(ctdbLookupUrl("http://db.example/", ladyhawke),
        "http://db.example/lookup2.php?version=3&ctdb=1&fuzzy=0&metadata=none&toc=" + ctdbToc(ladyhawke));

    DiscLayout disc;
    disc.tracks = { { 1, 0, true }, { 2, 500, true }, { 3, 800, true } };
    disc.leadout = 1400;
    // The server's handler reads answer while the test body changes it between lookups, hence the
    // atomic.
    std::atomic<int> answer { 200 };
    std::string body = "<ctdb><entry crc32=\"1abcb449\" confidence=\"7\" toc=\"0:500:800:1400\"/></ctdb>";
    lookuptest::LoopbackServer server(lookuptest::httpHandler([&](const std::string& target) {
        // Any other target gets a 400 and fails the Found assertion, which pins the exact URL the
        // lookup builds.
        if (target != "/lookup2.php?version=3&ctdb=1&fuzzy=0&metadata=none&toc=0:500:800:1400")
            return lookuptest::HttpAnswer { 400, "" };
        return lookuptest::HttpAnswer { answer.load(), answer == 200 ? body : "" };
    }));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    CtdbLookup found = lookupCtdb(base, disc);
    ASSERT_EQ(found.status, CtdbLookup::Status::Found) << found.error;
    EXPECT_EQ(found.entries.size(), 1u);
    // A 404 maps to NotInDatabase, not to Failed.
    answer = 404;
    EXPECT_EQ(lookupCtdb(base, disc).status, CtdbLookup::Status::NotInDatabase);
    answer = 500;
    CtdbLookup failed = lookupCtdb(base, disc);
    EXPECT_EQ(failed.status, CtdbLookup::Status::Failed);
    // reached is true because the server answered, even though the lookup failed.
    EXPECT_TRUE(failed.reached);
    EXPECT_NE(failed.error.find("500"), std::string::npos) << failed.error;
    answer = 200;
    body = "<ctdb>";
    EXPECT_EQ(lookupCtdb(base, disc).status, CtdbLookup::Status::Failed) << "a cut reply";
    // A well-formed reply with no entries counts as not in the database rather than as a failure.
    body = "<ctdb></ctdb>";
    EXPECT_EQ(lookupCtdb(base, disc).status, CtdbLookup::Status::NotInDatabase) << "metadata only";
    // Port 9 on loopback is expected to have no listener, so the connection fails before any
    // answer and reached stays false.
    CtdbLookup closed = lookupCtdb("http://127.0.0.1:9", disc);
    EXPECT_EQ(closed.status, CtdbLookup::Status::Failed);
    EXPECT_FALSE(closed.reached);
}

// Builds an entry with a fixed stride of 5880; by default it carries the synthetic disc's table of
// contents, so only a different toc makes it another disc.
CtdbEntry entry(uint32_t crc, uint32_t confidence, std::vector<uint32_t> tracks = {},
    const std::string& toc = "0:500:800:1400")
{
    CtdbEntry e;
    e.crc32 = crc;
    e.confidence = confidence;
    e.stride = 5880;
    e.trackCrcs = std::move(tracks);
    e.toc = toc;
    return e;
}

TEST(CtdbCompare, ConfidenceSumsOverMatchingEntriesAndOffsetsAreFound)
{
    const CtdbDiscCrcs rip(kLcgSamples, lcgTracks(1 << 16));
    CtdbLookup lookup;
    lookup.status = CtdbLookup::Status::Found;
    lookup.entries = {
        entry(0x1abcb449, 5, { 0x82bdc1f5, 0x0180fa79, 0x81044cd6 }), entry(0x1abcb449, 2),
        // Another pressing: its disc CRC differs, its track 3 is ours read 30 samples early.
        entry(0xdeadbeef, 3, { 1, 2, 0x1ab2695b }),
        entry(0x1abcb449, 4, {}, "0:500:800:1500"), // another length: its disc CRC is no match
    };
    CtdbComparison c = compareCtdb(&lookup, rip);
    EXPECT_EQ(c.discCrc, 0x1abcb449u);
    EXPECT_EQ(c.disc.verdict, CtdbVerdict::Accurate);
    // The confidence is 5 + 2, from the two entries whose disc CRC matches at offset 0. The entry
    // with another TOC is left out despite the same CRC.
    EXPECT_EQ(c.disc.confidence, 7u);
    // total adds every entry's confidence, matched or not: 5 + 2 + 3 + 4.
    EXPECT_EQ(c.disc.total, 14u);
    EXPECT_EQ(describe(c.disc), "accurate (confidence 7 of 14)");
    ASSERT_EQ(c.tracks.size(), 3u);
    // An entry matching the whole disc also counts for each track, even without track CRCs, so
    // tracks 1 and 2 get 5 + 2.
    EXPECT_EQ(c.tracks[0].confidence, 7u);
    EXPECT_EQ(c.tracks[1].confidence, 7u);
    // 10 = 5 + 2 + 3: the other pressing's track 3 matches our track 3 at offset -30.
    EXPECT_EQ(c.tracks[2].confidence, 10u);
    EXPECT_EQ(c.tracks[2].offset, 0) << "the most confident entry's offset";

    // Only matches at another offset.
    lookup.entries = { entry(0x63279c35, 2), entry(0xdeadbeef, 1, { 0x352e09d7, 2, 3 }) };
    c = compareCtdb(&lookup, rip);
    EXPECT_EQ(describe(c.disc), "accurate (confidence 2 of 3) at offset +6");
    // Track 1 gains both entries, 2 from the disc match at +6 and 1 from its track CRC at -30. It
    // is reported at +6, the offset with more confidence.
    EXPECT_EQ(describe(c.tracks[0]), "accurate (confidence 3 of 3) at offset +6");
    EXPECT_EQ(describe(c.tracks[1]), "accurate (confidence 2 of 3) at offset +6");

    lookup.entries = { entry(0xdeadbeef, 1, { 1, 2, 3 }) };
    c = compareCtdb(&lookup, rip);
    // No entry matches at any offset. The text counts submissions from the one entry's confidence
    // of 1.
    EXPECT_EQ(describe(c.disc), "differs (1 submission)");
    EXPECT_EQ(c.tracks[1].verdict, CtdbVerdict::Differs);

    // Without a Found lookup no entry is compared. NotInDatabase and Failed give different words,
    // and a null lookup gives Unchecked.
    lookup.status = CtdbLookup::Status::NotInDatabase;
    EXPECT_EQ(describe(compareCtdb(&lookup, rip).tracks[0]), "not in database");
    lookup.status = CtdbLookup::Status::Failed;
    EXPECT_EQ(describe(compareCtdb(&lookup, rip).disc), "not checked");
    EXPECT_EQ(compareCtdb(nullptr, rip).tracks[2].verdict, CtdbVerdict::Unchecked);
}

} // namespace
