// The database's replies (published fixtures, damaged ones), how checksums compare with them, and the
// lookup against an HTTP server of our own on 127.0.0.1.
#include "build_settings.h"
#include "loopback_server.h"
#include "test_support.h"
#include "verify/accuraterip_lookup.h"
#include "verify/verify_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vlr::verify;

// Turns pairs of hex digits into bytes; an odd trailing digit is dropped, and std::stoi throws on
// a pair that is not hex.
std::string unhex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Published two-track entry: chunk 1 holds v1 checksums, chunk 2 v2 ones.
const AccurateRipId kTwoTrackId { 2, 0x0000f21c, 0x00027ef8, 0x05021002 };
// The two pieces are joined into one reply body of two chunks, the layout the first test asserts,
// so the damaged cases below can cut or flip bytes at fixed offsets within it.
const std::string kTwoTrackReply = unhex("021cf20000f87e0200021002050c05c74f28a4f8973b142ef3c19cde0055dc"
                                         "021cf20000f87e02000210020507abf977dc0000000007c3d297dd00000000");
// Published one-track entry.
const AccurateRipId kOneTrackId { 1, 0x000441fd, 0x000883fb, 0x020e8801 };
const std::string kOneTrackReply = unhex("01fd410400fb83080001880e02071e5416276bcad507"
                                         "01fd410400fb83080001880e02068654348000000000");

TEST(AccurateRipReply, PublishedEntriesParse)
{
    std::vector<ReplyChunk> chunks;
    std::string error;
    // A successful parse fills chunks in reply order, so chunks[0] is the v1 chunk and chunks[1]
    // the v2 one, and each track is read at its index on the disc.
    ASSERT_TRUE(parseReply(kTwoTrackReply, kTwoTrackId, chunks, error)) << error;
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].tracks[0].confidence, 12);
    EXPECT_EQ(chunks[0].tracks[0].crc, 0x284fc705u);
    EXPECT_EQ(chunks[0].tracks[0].frame450, 0x3b97f8a4u);
    EXPECT_EQ(chunks[0].tracks[1].confidence, 20);
    EXPECT_EQ(chunks[1].tracks[1].crc, 0xdd97d2c3u);

    // The same vector is passed again, so a successful parse must replace the chunks from the
    // previous reply rather than add to them; the size check of 2 proves this.
    ASSERT_TRUE(parseReply(kOneTrackReply, kOneTrackId, chunks, error)) << error;
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].tracks[0].crc, 655774750u);
    EXPECT_EQ(chunks[1].tracks[0].crc, 2150913158u);
    EXPECT_EQ(chunks[1].tracks[0].confidence, 6);
}

// Each damaged reply must fail, give an error containing the listed reason, and leave chunks
// empty.
TEST(AccurateRipReply, DamagedRepliesRefused)
{
    std::string otherDisc = kTwoTrackReply;
    otherDisc[31 + 2] ^= 1; // second chunk's id1
    std::string otherCount = kOneTrackReply;
    // Writing 2 over the first byte gives a chunk that claims two tracks while the id says one,
    // which counts as another disc and not as a short body.
    otherCount[0] = 2;
    struct Case {
        const char* what;
        std::string body;
        const AccurateRipId& id;
        const char* reason;
    } cases[] = {
        { "empty", "", kTwoTrackId, "empty" },
        { "cut in a header", kTwoTrackReply.substr(0, 40), kTwoTrackId, "header" },
        { "cut in a track", kTwoTrackReply.substr(0, 30), kTwoTrackId, "cut inside a chunk" },
        { "one byte too many", kTwoTrackReply + '\x02', kTwoTrackId, "header" },
        { "another disc", otherDisc, kTwoTrackId, "another disc" },
        { "another track count", otherCount, kOneTrackId, "another disc" },
        { "too large", std::string(kMaxReplyBytes + 1, '\x02'), kTwoTrackId, "larger" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // chunks starts with one element so that the emptiness check proves parseReply clears its
        // output on failure, not merely that it never filled it.
        std::vector<ReplyChunk> chunks { ReplyChunk {} };
        std::string error;
        EXPECT_FALSE(parseReply(c.body, c.id, chunks, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(chunks.empty());
    }
}

// compareTrack matches v1 and v2 against every chunk's entry for the track. For track 0, v1
// 0x284fc705 matches chunk 0 (confidence 12), while v2 0xdc77f9ab alone gives 7. In both cases
// maxConfidence stays 12, the best confidence stored for that track. A track index beyond the
// entry yields NotInDatabase with both numbers 0.
TEST(AccurateRipReply, Verdicts)
{
    std::vector<ReplyChunk> chunks;
    std::string error;
    ASSERT_TRUE(parseReply(kTwoTrackReply, kTwoTrackId, chunks, error));
    struct Case {
        size_t track;
        uint32_t v1, v2;
        ArVerdict verdict;
        uint32_t confidence, maxConfidence;
        const char* text;
    } cases[] = {
        { 0, 0x284fc705, 0x11111111, ArVerdict::Accurate, 12, 12, "accurate (confidence 12 of 12)" },
        { 0, 0x11111111, 0xdc77f9ab, ArVerdict::Accurate, 7, 12, "accurate (confidence 7 of 12)" },
        { 1, 0x9cc1f32e, 0xdd97d2c3, ArVerdict::Accurate, 20, 20, "accurate (confidence 20 of 20)" },
        { 1, 0x284fc705, 0xdc77f9ab, ArVerdict::NotAccurate, 0, 20, "not accurate (best confidence 20)" },
        { 5, 0x284fc705, 0xdc77f9ab, ArVerdict::NotInDatabase, 0, 0, "not in database" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ArTrackResult r = compareTrack(chunks, c.track, c.v1, c.v2);
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_EQ(r.confidence, c.confidence);
        EXPECT_EQ(r.maxConfidence, c.maxConfidence);
        EXPECT_EQ(describe(r), c.text);
    }
    // A zero checksum (what an empty read gives) never matches an entry of zero, nor do entries of
    // confidence zero count.
    std::vector<ReplyChunk> zeros { ReplyChunk { { { 5, 0, 0 } } }, ReplyChunk { { { 0, 0x1234, 0 } } } };
    // The first zero chunk has confidence 5 and a checksum of 0, so a read checksum of 0 must not
    // match it.
    EXPECT_EQ(compareTrack(zeros, 0, 0, 0).verdict, ArVerdict::NotAccurate);
    // 0x1234 equals the second chunk's checksum, but that chunk has confidence 0, so it is still
    // not accurate.
    EXPECT_EQ(compareTrack(zeros, 0, 0x1234, 0).verdict, ArVerdict::NotAccurate);
    // A default-constructed result is the state before any comparison, and it reads differently
    // from a NotInDatabase verdict.
    EXPECT_EQ(describe(ArTrackResult {}), "not checked");
}

TEST(AccurateRipLookup, OverLoopbackHttp)
{
    std::string served = kTwoTrackReply;
    int status = 200;
    // The handler captures status and served by reference, so the later assignments change what
    // the same running server answers. Any other path gets a 404.
    lookuptest::LoopbackServer server(lookuptest::httpHandler([&](const std::string& target) {
        if (target != "/db/accuraterip/c/1/2/dBAR-002-0000f21c-00027ef8-05021002.bin")
            return lookuptest::HttpAnswer { 404, "" };
        return lookuptest::HttpAnswer { status, served };
    }));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/db/";

    // The expected path puts the last three hex digits of id1 0x0000f21c in reverse order (c/1/2),
    // then the track count as 002 and the three ids in 8-digit hex.
    ArLookup found = lookupAccurateRip(base, kTwoTrackId);
    EXPECT_EQ(found.status, ArLookup::Status::Found) << found.error;
    EXPECT_EQ(found.chunks.size(), 2u);
    EXPECT_EQ(found.url, base + "accuraterip/c/1/2/dBAR-002-0000f21c-00027ef8-05021002.bin");

    // The one-track id asks for a different path, and the 404 reply must become NotInDatabase, not
    // Failed.
    EXPECT_EQ(lookupAccurateRip(base, kOneTrackId).status, ArLookup::Status::NotInDatabase);

    // Fifty bytes end part way through the second chunk, so the lookup fails with a "cut" error
    // instead of returning only the first chunk.
    served = kTwoTrackReply.substr(0, 50);
    ArLookup cut = lookupAccurateRip(base, kTwoTrackId);
    EXPECT_EQ(cut.status, ArLookup::Status::Failed);
    EXPECT_NE(cut.error.find("cut"), std::string::npos) << cut.error;

    served = std::string(10 << 20, '\x02'); // 10 MiB: refused without being held
    ArLookup huge = lookupAccurateRip(base, kTwoTrackId);
    EXPECT_EQ(huge.status, ArLookup::Status::Failed);
    EXPECT_NE(huge.error.find("larger"), std::string::npos) << huge.error;

    // A server error fails the lookup even though the body is a valid reply.
    status = 500;
    served = kTwoTrackReply;
    EXPECT_EQ(lookupAccurateRip(base, kTwoTrackId).status, ArLookup::Status::Failed);
}

TEST(AccurateRipLookup, NoServerIsAFailureNotAVerdict)
{
    // The server is destroyed at the end of the inner block, which leaves a port that was just in
    // use with the test server no longer behind it.
    int port = 0;
    {
        lookuptest::LoopbackServer gone([](lookuptest::Connection&) {});
        port = gone.port();
    }
    // The base has no trailing path. The test only requires that a connection failure gives Failed
    // with an error text, never a verdict.
    ArLookup none = lookupAccurateRip("http://127.0.0.1:" + std::to_string(port), kTwoTrackId);
    EXPECT_EQ(none.status, ArLookup::Status::Failed);
    EXPECT_FALSE(none.error.empty());
}

TEST(VerifySettings, ValuesCheckedAndTheEnvironmentWins)
{
    struct Case {
        const char* key;
        const char* value;
        bool taken;
    } cases[] = {
        { "mode", "secure", true },
        { "mode", "fast", false },
        { "offset", "-2939", true },
        { "offset", "2940", false },
        { "offset", "6x", false },
        { "offset", "", false },
        { "accuraterip_url", "http://127.0.0.1:9", true },
        { "accuraterip_url", "ftp://host", false },
        { "accuraterip_url", "http://a b", false },
        { "hidden_track", "1", true },
        { "hidden_track", "yes", false },
        { "colour", "red", false },
    };
    // Each accepted value is stored and stays in force for the rest of the test, so the later
    // cases, and currentVerifySettings below, see the last accepted value for each key. The test
    // expects error to be filled exactly when a value is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string error;
        EXPECT_EQ(changeVerifySetting(c.key, c.value, error), c.taken) << error;
        EXPECT_EQ(error.empty(), c.taken);
    }
    // The variable is removed for this scope, so the URL read back comes from the stored setting.
    testsupport::ScopedEnv unset("VELLORA_ACCURATERIP_URL", std::nullopt);
    VerifySettings s = currentVerifySettings();
    EXPECT_EQ(s.mode, ReadMode::Secure);
    EXPECT_EQ(s.offset, -2939);
    EXPECT_EQ(s.accurateRipUrl, "http://127.0.0.1:9");
    EXPECT_TRUE(s.hiddenTrack);
    {
        // Setting the variable to "off" overrides the stored URL and gives an empty URL, which
        // means no lookups.
        testsupport::ScopedEnv off("VELLORA_ACCURATERIP_URL", "off");
        EXPECT_EQ(currentVerifySettings().accurateRipUrl, "") << "no lookups";
    }
    std::string error;
    // An empty value is accepted and makes the URL fall back to the build-time default.
    EXPECT_TRUE(changeVerifySetting("accuraterip_url", "", error));
    EXPECT_EQ(currentVerifySettings().accurateRipUrl, VELLORA_BUILD_ACCURATERIP_URL);
    // The stored settings persist beyond this test, so mode, offset and hidden_track are set to
    // fixed values to keep them from carrying into later tests.
    changeVerifySetting("mode", "verify", error);
    changeVerifySetting("offset", "0", error);
    changeVerifySetting("hidden_track", "0", error);
}

} // namespace
