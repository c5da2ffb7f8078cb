// The encoder wrapper: its figures, the bit rate it reads, its banner, and the order of its steps in a rip.
#include "frame/engine_state.h"
#include "rip/lame_encoder.h"
#include "rip/track_rip.h"
#include "rip_helpers.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <filesystem>

namespace {

using discgen::Kind;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;
using Steps = std::vector<std::string>;

// Removes the hooks and restores the bit rate whatever a test did.
class EncoderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both resets run even after a failed assertion, so the next test starts from an empty
        // hooks object, which clears every override, and from the 128 bit rate.
        vlr::testing::setEncoderHooks({});
        vlr::bitRateVariable() = 128;
    }
};

TEST_F(EncoderTest, StreamsReportTheFiguresAndKeepTheBitRateTheyOpenedWith)
{
    // The bit rate is set here, rather than left to TearDown, so the first stream's expected 128
    // does not depend on test order.
    vlr::bitRateVariable() = 128;
    vlr::EncoderHandle first(vlr::OpenEncoder());
    ASSERT_TRUE(first);
    EXPECT_EQ(2304u, first->samplesPerChunk) << "1152 frames of two samples";
    // 1152 * 5 / 4 is 1440, plus 7200 gives an expected output buffer of 8640 bytes.
    EXPECT_EQ(1152u * 5 / 4 + 7200, first->outputBufferSize);

    // This changes while first is still open, so the check at the end shows the new value does not
    // reach a stream already open.
    vlr::bitRateVariable() = 320;
    vlr::EncoderHandle second(vlr::OpenEncoder());
    ASSERT_TRUE(second);
    EXPECT_EQ(320, lame_get_brate(second->stream)) << "read when the stream opens";
    EXPECT_EQ(128, lame_get_brate(first->stream)) << "an open stream keeps its bit rate";
}

TEST_F(EncoderTest, MissingLibraryFailsQuietlyAndTheBannerComesOnce)
{
    ScopedTempDir dir;
    const discgen::Image disc = discgen::writeImage(dir.file("disc"), "disc", { { Kind::Audio, 10 } });
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);

    vlr::testing::EncoderHooks hooks;
    hooks.libraryMissing = true;
    vlr::testing::setEncoderHooks(hooks);
    testing::internal::CaptureStdout();
    // With the library hooked as missing, the rip returns 0, prints nothing to stdout and creates
    // no file, so the missing library shows only in the result.
    EXPECT_EQ(0, vlr::ripTrackToMp3('D', 1, dir.file("a.mp3").c_str(), nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.mp3")));

    vlr::testing::setEncoderHooks({}); // the library is back, as in a fresh process
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, vlr::ripTrackToMp3('D', 1, dir.file("b.mp3").c_str(), nullptr));
    EXPECT_EQ(1, vlr::ripTrackToMp3('D', 1, dir.file("c.mp3").c_str(), nullptr));
    // Both successful rips are captured together, so a banner printed by each rip would put a
    // second copy between head and tail.
    const std::string banner = testing::internal::GetCapturedStdout();
    lame_version_t version {};
    get_lame_version_numerical(&version);
    char figures[32];
    // %02d pads the minor figure: major 3 with minor 100 gives 3.100, and with minor 5 gives 3.05.
    std::snprintf(figures, sizeof figures, "%d.%02d", version.major, version.minor);
    // Printed once, the date aside exactly: "... version 3.100 (16/12/2026)\n...".
    const std::string head = std::string("lame_enc.dll version ") + figures + " (";
    const std::string tail
        = std::string(")\nlame_enc Engine ") + figures + "\nlame_enc homepage at " + get_lame_url() + "\n\n";
    ASSERT_GT(banner.size(), head.size() + tail.size()) << banner;
    EXPECT_EQ(head, banner.substr(0, head.size()));
    EXPECT_EQ(tail, banner.substr(banner.size() - tail.size()));
    // When the banner appears once, what lies between the opening parenthesis and the tail is the
    // date alone.
    const std::string date = banner.substr(head.size(), banner.size() - head.size() - tail.size());
    unsigned day = 0, month = 0, year = 0;
    char rest = 0;
    // %c matches only when something follows the year, so a lone date returns 3; a second banner
    // inside would supply the closing parenthesis and return 4.
    EXPECT_EQ(3, std::sscanf(date.c_str(), "%u/%u/%u%c", &day, &month, &year, &rest)) << date;
    EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 2000) << date;
}

int g_progressCalls = 0;
int g_cancelAtCall = -1;

int32_t VLRCALL countCalls(uint32_t)
{
    // The post-increment compares the count from before this call: with g_cancelAtCall 2, calls 0
    // and 1 answer 1 and the third answers 0; -1 never matches, since the count starts at 0.
    return g_progressCalls++ == g_cancelAtCall ? 0 : 1;
}

TEST_F(EncoderTest, StepsComeInOrderAndEveryStreamClosesOnce)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    constexpr uint32_t kSectors = 5;
    ScopedTempDir dir;
    const discgen::Image disc = discgen::writeImage(dir.file("disc"), "disc", { { Kind::Audio, kSectors } });
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::vector<uint8_t> reference
        = riptest::lameReference(dir.path().string(), riptest::trackBytes(disc, 1), 128);
    ASSERT_FALSE(reference.empty());

    // This makes one trace entry per piece for each sector, in order; pieces of 500, 500 and 176
    // add up to the 1176 samples of one sector.
    auto encodes = [](uint32_t sectors, std::initializer_list<uint32_t> pieces) {
        Steps steps;
        for (uint32_t s = 0; s < sectors; ++s)
            for (uint32_t piece : pieces)
                steps.push_back("encode " + std::to_string(piece));
        return steps;
    };
    auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const Steps& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Steps opened { "open 128" };
    const Steps completed { "finish", "close-stream", "free", "vbr-header" };
    struct Case {
        const char* what;
        uint32_t samplesPerChunk;
        int cancelAtCall;
        int failEncodeAt;
        int32_t result;
        Steps steps;
        bool wholeReference; // else: the file is a beginning of the reference
    };
    // samplesPerChunk 0 gives a whole sector per piece, and 501 is cut to 500 so a piece never
    // splits a sample pair. Cancelling at call 2 stops after two sectors yet still finishes the
    // stream. failEncodeAt 3 fails the fourth encode, the first piece of the second sector, after
    // which only close-stream and free run.
    const Case cases[] = {
        { "a sector per piece", 0, -1, -1, 1, join({ opened, encodes(kSectors, { 1176 }), completed }),
            true },
        { "small pieces", 500, -1, -1, 1, join({ opened, encodes(kSectors, { 500, 500, 176 }), completed }),
            true },
        { "odd pieces keep pairs", 501, -1, -1, 1,
            join({ opened, encodes(kSectors, { 500, 500, 176 }), completed }), true },
        { "cancel before sector 3", 0, 2, -1, 0, join({ opened, encodes(2, { 1176 }), completed }), false },
        { "piece 3 fails", 500, -1, 3, 0,
            join({ opened, encodes(1, { 500, 500, 176 }), { "encode 500", "close-stream", "free" } }),
            false },
    };
    // The hooks and the callback's counter are globals read inside the rip, so each case sets both
    // before ripping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Steps steps;
        vlr::testing::EncoderHooks hooks;
        hooks.samplesPerChunk = c.samplesPerChunk;
        hooks.failEncodeAt = c.failEncodeAt;
        // Only open and encode get their value appended, the bit rate or the piece size, so other
        // steps are compared by name alone.
        hooks.trace = [&steps](std::string_view step, uint32_t value) {
            steps.emplace_back(step);
            if (step == "open" || step == "encode")
                steps.back() += " " + std::to_string(value);
        };
        vlr::testing::setEncoderHooks(hooks);
        g_progressCalls = 0;
        g_cancelAtCall = c.cancelAtCall;
        const std::string path = dir.file("out.mp3");
        std::filesystem::remove(path); // each case from no file: a stopped or failed rip keeps an earlier one
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.result, vlr::ripTrackToMp3('D', 1, path.c_str(), countCalls));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.steps, steps);
        // stderr stays empty unless an encode fails; then both the encoder error and the track
        // message are printed.
        EXPECT_EQ(
            c.failEncodeAt >= 0 ? "beEncodeChunk() failed (5)\nThe MP3 encoder failed on track 1\n" : "",
            errors);
        const std::vector<uint8_t> mp3 = readFile(path);
        if (c.wholeReference) {
            EXPECT_TRUE(mp3 == reference) << "piece sizes change nothing in the stream";
        } else if (c.failEncodeAt >= 0) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "a failed stream leaves no partial file";
        } else {
            EXPECT_LE(mp3.size(), reference.size()) << "a cancelled stream keeps what it encoded, flushed";
        }
    }
}

} // namespace
