// The cue sheet of a rip, read back as an image: a disc with hidden audio before track 1, pregaps held
// and not held in the data, flags, ISRCs and an enhanced CD's data track rips to files whose rip.cue
// gives the same table of contents, the same gaps, flags and codes, and the same checksums.
#include "disc/drive_access.h"
#include "loopback_server.h"
#include "report/disc_facts.h"
#include "verify/disc_ids.h"
#include "verify/track_checksums.h"
#include "verify_disc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

namespace {

using namespace vlr::verify;
using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

std::string le32(uint32_t v)
{
    return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
}

TEST(CueRoundTrip, RipCueReadsBackAsTheSameDisc)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    ScopedTempDir dir;
    // Track 1 after 40 sectors of hidden audio; track 3's pregap held in the data, track 4's not; the
    // data track in a session of its own, 11400 sectors after the audio.
    const std::vector<discgen::TrackSpec> specs = { { Kind::Audio, 470, 40 }, { Kind::Audio, 300 },
        { Kind::Audio, 200, 33 }, { Kind::Audio, 150, 0, 75 }, { Kind::Mode1, 300, 150, 11250 } };
    const auto image = discgen::writeImage(dir.path().string(), "disc", specs);
    ASSERT_EQ(image.trackStart[4], image.trackStart[3] + 150 + 11400);
    std::string sheet = testsupport::readText(image.cue);
    sheet = std::regex_replace(sheet, std::regex("FILE "), "CATALOG 0123456789012\nFILE ");
    sheet = std::regex_replace(
        sheet, std::regex("(TRACK 02 AUDIO\n)"), "$1    ISRC USABC9900002\n    FLAGS DCP PRE\n");
    sheet = std::regex_replace(sheet, std::regex("(TRACK 04 AUDIO\n)"), "$1    FLAGS 4CH\n");
    testsupport::writeFile(image.cue, sheet);

    // The database knows the disc by its true table of contents and holds each track's true sums.
    DiscLayout disc;
    for (size_t i = 0; i < image.trackStart.size(); ++i)
        disc.tracks.push_back(
            { static_cast<uint32_t>(i + 1), image.trackStart[i], specs[i].kind == Kind::Audio });
    disc.leadout = image.leadout;
    const AccurateRipId id = accurateRipId(disc);
    const auto truth = verifytest::discPcm(image);
    std::string reply = static_cast<char>(4) + le32(id.id1) + le32(id.id2) + le32(id.freedb);
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t sectors = trackSectors(disc, i);
        TrackChecksums sums(i == 0, i == 3, uint64_t { sectors } * 588);
        const auto pcm = verifytest::slice(truth, disc.tracks[i].start, sectors);
        sums.feed(pcm.data(), pcm.size());
        reply += std::string(1, 9) + le32(sums.arV1()) + le32(0);
    }
    lookuptest::LoopbackServer server(lookuptest::httpHandler([&](const std::string& target) {
        if (target != "/accuraterip/" + id.path())
            return lookuptest::HttpAnswer { 404, "" };
        return lookuptest::HttpAnswer { 200, reply };
    }));
    ScopedEnv url("VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(server.port()));
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    const std::string bin = std::getenv("VELLORA_TEST_BIN");
    const std::string out = dir.file("out"), output = dir.file("output.txt");
    auto cli = [&](const std::string& args) {
        return testsupport::run(bin + "/vellora-cli " + args + " > '" + output + "' 2>&1");
    };

    {
        ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue);
        ASSERT_EQ(0, cli("rip D all --format wav --htoa --mode burst --offline --out '" + out + "'"))
            << testsupport::readText(output);
    }
    const std::string ripCue = out + "/rip.cue";
    const std::string text = testsupport::readText(ripCue);
    EXPECT_NE(std::string::npos, text.find("REM DATATRACKLENGTH 00:04:00\nREM SESSIONGAP 02:32:00\n"))
        << text;
    EXPECT_NE(std::string::npos,
        text.find("  TRACK 02 AUDIO\n    ISRC USABC9900002\n    FLAGS DCP PRE\n    INDEX 01 00:00:00\n"))
        << text;
    // Track 3's pregap closes track 2's file, 300 sectors in.
    EXPECT_NE(std::string::npos, text.find("  TRACK 03 AUDIO\n    INDEX 00 00:04:00\nFILE ")) << text;
    // The log tells the same facts.
    const std::string log = testsupport::readText(out + "/rip.log");
    EXPECT_NE(std::string::npos, log.find("Catalog:        0123456789012\n")) << log;
    EXPECT_NE(std::string::npos, log.find("  ISRC          USABC9900002\n")) << log;
    EXPECT_NE(std::string::npos, log.find("  Flags         DCP PRE\n")) << log;
    EXPECT_NE(
        std::string::npos, log.find("  Pregap from   " + std::to_string(image.trackStart[2] - 33) + " ("))
        << log;
    if (testsupport::run("command -v cueprint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(0, testsupport::run("cueprint '" + ripCue + "' >/dev/null 2>&1")) << text;
        EXPECT_EQ(0, testsupport::run("cuebreakpoints '" + ripCue + "' >/dev/null 2>&1")) << text;
    }

    // Read back: the same checksums (every audio track accurate under the original disc's id) ...
    EXPECT_EQ(0, cli("verify '" + ripCue + "'")) << testsupport::readText(output);
    EXPECT_NE(std::string::npos, testsupport::readText(output).find("all 4 tracks accurate"))
        << testsupport::readText(output);

    // ... the same table of contents, to the byte, and the same gaps, flags and codes.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue + ";E=" + ripCue);
    const vlr::TocHandle original = vlr::readToc('D'), readBack = vlr::readToc('E');
    ASSERT_TRUE(original && readBack);
    EXPECT_EQ(0, std::memcmp(original->bytes, readBack->bytes, sizeof original->bytes)) << text;
    const auto a = vlr::report::readDiscFacts('D'), b = vlr::report::readDiscFacts('E');
    EXPECT_EQ("0123456789012", b.catalog);
    for (uint32_t t = 1; t <= 4; ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        const auto& x = a.tracks.at(t);
        const auto& y = b.tracks.at(t);
        EXPECT_EQ(x.isrc, y.isrc);
        EXPECT_EQ(x.pregapStart, y.pregapStart);
        EXPECT_EQ(x.preEmphasis, y.preEmphasis);
        EXPECT_EQ(x.copyPermitted, y.copyPermitted);
        EXPECT_EQ(x.fourChannel, y.fourChannel);
    }
    EXPECT_EQ(std::optional<uint32_t>(0), b.tracks.at(1).pregapStart) << "the hidden audio";
    EXPECT_EQ(std::optional<uint32_t>(image.trackStart[2] - 33), b.tracks.at(3).pregapStart);
    EXPECT_EQ(std::optional<uint32_t>(image.trackStart[3] - 75), b.tracks.at(4).pregapStart);
}

} // namespace
