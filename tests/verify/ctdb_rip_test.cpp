// Verified rips of a generated disc checked against a CUETools database of our own on 127.0.0.1 (the
// AccurateRip database does not know the disc): a clean rip is confirmed without a second read, a rip
// made at the wrong read offset is found at its offset, a damaged track differs, and a database that
// cannot be reached is said once and fails nothing.
#include "ctdb_entries.h"
#include "loopback_server.h"
#include "report/rip_log.h"
#include "verify/verified_rip.h"
#include "verify_disc.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace vlr::verify;
using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

class CtdbRips : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The disc has three audio tracks. The expected CUETools sums are computed from its PCM by
        // the zlib reference, independently of the engine.
        image = discgen::writeImage(dir.path().string(), "disc",
            { { Kind::Audio, 60 }, { Kind::Audio, 50, 0 }, { Kind::Audio, 40, 10 } });
        const std::vector<uint8_t> truth = verifytest::discPcm(image);
        const uint32_t first = image.trackStart[0];
        const std::vector<uint8_t> audio = verifytest::slice(truth, first, image.leadout - first);
        std::vector<uint64_t> samples;
        toc.clear();
        for (size_t i = 0; i < image.trackStart.size(); ++i) {
            const uint32_t end = i + 1 < image.trackStart.size() ? image.trackStart[i + 1] : image.leadout;
            // Each track's length in samples is its sector count times 588; for example, 50
            // sectors give 29400 samples.
            samples.push_back(uint64_t { end - image.trackStart[i] } * 588);
            // The TOC text is every track start followed by a colon, with the leadout last, and it
            // must match the query path the handler checks.
            toc += std::to_string(image.trackStart[i]) + ":";
        }
        toc += std::to_string(image.leadout);
        sums = verifytest::ctdbSums(audio, samples);
        // Two groups of submissions like ours, and another pressing whose checksums are all different.
        verifytest::CtdbSums other = sums;
        // Flipping bit 0 of the disc CRC and of every track CRC gives an entry that can never
        // match the rip, yet it still adds its confidence of 3 to the total.
        other.disc ^= 1;
        for (auto& t : other.tracks)
            t ^= 1;
        // The matching entries carry 5 and 2, and all three together carry 10, hence the
        // "confidence 7 of 10" in the expectations.
        reply = verifytest::ctdbReply(verifytest::ctdbEntry(11, sums, 5, toc)
            + verifytest::ctdbEntry(12, sums, 2, toc) + verifytest::ctdbEntry(13, other, 3, toc));
        server = std::make_unique<lookuptest::LoopbackServer>(
            lookuptest::httpHandler([this](const std::string& t) {
                // Only the exact CTDB query for this TOC is answered. The AccurateRip lookup
                // shares the same base, gets a 404, and so every track is NotInDatabase there.
                if (t == "/lookup2.php?version=3&ctdb=1&fuzzy=0&metadata=none&toc=" + toc)
                    return lookuptest::HttpAnswer { 200, reply };
                return lookuptest::HttpAnswer { 404, "" }; // AccurateRip does not know the disc
            }));
        base = "http://127.0.0.1:" + std::to_string(server->port());
    }

    VerifiedRipResult rip(ReadMode mode, int32_t offset = 0, const std::string& ctdbUrl = "")
    {
        // The environment maps drive D to the generated cue sheet for the length of the rip.
        ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue);
        VerifiedRipRequest request;
        request.rip.drive = 'D';
        for (uint32_t t = 1; t <= 3; ++t)
            request.rip.tracks.push_back({ t, out.path() / ("track" + std::to_string(t) + ".wav") });
        // Overwrite is set because some tests rip more than once into the same output files.
        request.rip.overwrite = true;
        request.mode = mode;
        request.offset = offset;
        request.accurateRipUrl = base;
        request.ctdbUrl = ctdbUrl.empty() ? base : ctdbUrl;
        request.logPath = out.path() / "rip.log";
        return VerifiedRip(std::move(request)).run();
    }

    std::string log() const { return testsupport::readText((out.path() / "rip.log").string()); }

    ScopedTempDir dir, out;
    discgen::Image image;
    std::string toc, reply, base;
    verifytest::CtdbSums sums;
    std::unique_ptr<lookuptest::LoopbackServer> server;
};

TEST_F(CtdbRips, CleanDiscIsConfirmedWithoutASecondRead)
{
    const VerifiedRipResult r = rip(ReadMode::Verify);
    ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
    EXPECT_EQ(r.exitStatus(), 0);
    EXPECT_EQ(r.ctdbCrc, sums.disc);
    EXPECT_EQ(describe(r.ctdb), "accurate (confidence 7 of 10)");
    for (size_t k = 0; k < 3; ++k) {
        const auto& t = r.tracks[k];
        EXPECT_EQ(t.ar.verdict, ArVerdict::NotInDatabase);
        EXPECT_EQ(t.ctdbCrc, sums.tracks[k]) << "track " << t.track;
        EXPECT_EQ(describe(t.ctdb), "accurate (confidence 7 of 10)");
        EXPECT_TRUE(t.verified());
        // A track confirmed by CTDB in Verify mode is not read a second time, so firstRead stays
        // false.
        EXPECT_FALSE(t.firstRead) << "CTDB confirmed it: no secure re-read";
    }
    const std::string text = log();
    char line[120];
    std::snprintf(line, sizeof line,
        "CTDB:           found, 3 entries, confidence 10\nCTDB disc CRC:  %08X  accurate (confidence 7 of "
        "10)\n",
        sums.disc);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::snprintf(line, sizeof line, "  CTDB          %08X  accurate (confidence 7 of 10)\n", sums.tracks[1]);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(
        text.find("         CTDB: accurate (confidence 7 of 10), 3 of 3 tracks; 3 of 3 tracks verified\n"),
        std::string::npos)
        << text;
}

TEST_F(CtdbRips, RipAtAnotherReadOffsetIsFoundThere)
{
    // Read with an offset 6 samples short of the drive's (0 for an image), the rip matches at +6.
    for (const auto& [ripOffset, found] : { std::pair { -6, "+6" }, std::pair { 30, "-30" } }) {
        SCOPED_TRACE(ripOffset);
        const VerifiedRipResult r = rip(ReadMode::Burst, ripOffset);
        EXPECT_EQ(describe(r.ctdb), "accurate (confidence 7 of 10) at offset " + std::string(found));
        for (const auto& t : r.tracks) {
            EXPECT_EQ(describe(t.ctdb), "accurate (confidence 7 of 10) at offset " + std::string(found));
            // An offset match counts as neither verified nor failed.
            EXPECT_FALSE(t.verified()) << "the same music, not the same bytes";
            EXPECT_FALSE(t.verificationFailed());
        }
    }
}

TEST_F(CtdbRips, DamagedTrackDiffers)
{
    // A few samples of track 2 changed in the image itself: read back the same every time.
    auto bytes = testsupport::readFile(image.bins.at(0));
    // The damage lies 20 sectors into track 2 of the first bin and is written into the image, so
    // every read, the secure re-read included, returns the same wrong bytes.
    const size_t at = size_t { image.trackStart[1] + 20 } * discgen::kSectorSize;
    for (size_t i = 0; i < 64; ++i)
        bytes[at + i] ^= 0x21;
    testsupport::writeFile(image.bins.at(0), std::string(bytes.begin(), bytes.end()));

    const VerifiedRipResult r = rip(ReadMode::Verify);
    ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
    EXPECT_EQ(describe(r.ctdb), "differs (10 submissions)");
    // Track 1's own CRC still matches, even though the disc CRC covers the damaged track.
    EXPECT_EQ(describe(r.tracks[0].ctdb), "accurate (confidence 7 of 10)") << "by its track CRC";
    EXPECT_EQ(describe(r.tracks[1].ctdb), "differs (10 submissions)");
    EXPECT_TRUE(r.tracks[1].firstRead) << "read again securely, still different";
    EXPECT_FALSE(r.tracks[2].firstRead);
    EXPECT_TRUE(r.tracks[1].verificationFailed());
    // Exit status 4 is expected when a track fails verification.
    EXPECT_EQ(r.exitStatus(), 4);
    EXPECT_NE(log().find("CTDB: differs (10 submissions), 2 of 3 tracks; 2 of 3 tracks verified"),
        std::string::npos)
        << log();
}

TEST_F(CtdbRips, UnreachableDatabaseIsSaidOnceAndFailsNothing)
{
    // The CTDB URL points at port 9 while AccurateRip still uses the test server. The rip must
    // still succeed with exit status 0, and the disc CRC is still computed.
    const VerifiedRipResult r = rip(ReadMode::Burst, 0, "http://127.0.0.1:9");
    ASSERT_EQ(r.status, vlr::RunStatus::Done) << r.error;
    EXPECT_EQ(r.exitStatus(), 0);
    EXPECT_EQ(r.ctdbCrc, sums.disc) << "computed all the same";
    for (const auto& t : r.tracks)
        EXPECT_EQ(describe(t.ctdb), "not checked");
    const std::string line = vlr::report::ctdbSummaryLine(r);
    // Comparing rfind's result with 0 checks that the summary line begins with the unreachable
    // message.
    EXPECT_EQ(line.rfind("CTDB: not reachable: ", 0), 0u) << line;
    EXPECT_NE(line.find("0 of 3 tracks verified"), std::string::npos) << line;
}

} // namespace
