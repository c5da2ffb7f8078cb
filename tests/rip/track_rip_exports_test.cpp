// The track rip with a report: status, unreadable sectors and the reason of a failure, through the exports.
#include "rip_helpers.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;
namespace fs = std::filesystem;

// Deleter for Rip, so each track rip from VLRDLL_TrackRip_Create goes back to VLRDLL_TrackRip_Free
// when its owner leaves scope; unique_ptr skips the deleter for a null pointer, so a refused
// Create frees nothing.
struct Free {
    void operator()(VlrTrackRip* rip) const { VLRDLL_TrackRip_Free(rip); }
};
using Rip = std::unique_ptr<VlrTrackRip, Free>;

// Progress state reached by countCalls through its context pointer: count is how many times the
// callback ran, stopAt the zero-based call that asks to cancel; UINT32_MAX keeps every rip here
// running to its end.
struct Calls {
    uint32_t count = 0;
    uint32_t stopAt = UINT32_MAX;
};

// Returns 1 to go on and 0 on the call whose index, before incrementing, equals stopAt. With
// stopAt 4, calls 0 to 3 answer 1 and the fifth answers 0, leaving count at 5.
int32_t VLRCALL countCalls(void* context, uint32_t)
{
    auto* calls = static_cast<Calls*>(context);
    return calls->count++ == calls->stopAt ? 0 : 1;
}

class TrackRipExports : public ::testing::Test {
protected:
    // The library is set up once for the whole suite and must report 1.
    static void SetUpTestSuite() { ASSERT_EQ(1, VLRDLL_OnInit()); }
    static void TearDownTestSuite() { VLRDLL_OnExit(); }
    void SetUp() override
    {
        // Each test gets a fresh image of two audio tracks, 300 and 20 sectors long, so track 2
        // spans sectors 300 to 319.
        disc = discgen::writeImage(dir.file("disc"), "disc", { { Kind::Audio, 300 }, { Kind::Audio, 20 } });
    }
    ScopedTempDir dir;
    discgen::Image disc;
};

TEST_F(TrackRipExports, UnreadableSectorsAreCountedInADoneRip)
{
    // Track 2 (sectors 300-319) cannot be read at all; track 1 loses ten sectors.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue + "?bad=10-19,300-319");
    struct Case {
        uint32_t track;
        int32_t format;
        uint32_t sectors, unreadable;
    };
    for (const Case& c : { Case { 1, VLR_RIP_FORMAT_WAV, 300, 10 }, Case { 2, VLR_RIP_FORMAT_WAV, 20, 20 },
             Case { 2, VLR_RIP_FORMAT_MP3, 20, 20 } }) {
        SCOPED_TRACE(std::to_string(c.track) + (c.format == VLR_RIP_FORMAT_WAV ? " WAV" : " MP3"));
        const std::string path = dir.file("t" + std::to_string(c.track) + std::to_string(c.format));
        Rip rip(VLRDLL_TrackRip_Create('D', c.track, path.c_str(), c.format));
        ASSERT_TRUE(rip);
        // A rip that loses sectors still ends VLR_RIP_DONE, with an empty error and the file
        // written, even for a track with no readable sector; only UnreadableSectors tells of the
        // loss.
        EXPECT_EQ(VLR_RIP_DONE, VLRDLL_TrackRip_Run(rip.get(), nullptr, nullptr));
        EXPECT_EQ(c.sectors, VLRDLL_TrackRip_Sectors(rip.get()));
        EXPECT_EQ(c.unreadable, VLRDLL_TrackRip_UnreadableSectors(rip.get()));
        EXPECT_STREQ("", VLRDLL_TrackRip_Error(rip.get()));
        EXPECT_TRUE(fs::exists(path));
    }
}

TEST_F(TrackRipExports, AnExistingFileIsReplacedOnlyWhenAsked)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string path = dir.file("old.wav");
    testsupport::writeFile(path, "keep me");
    Rip rip(VLRDLL_TrackRip_Create('D', 2, path.c_str(), VLR_RIP_FORMAT_WAV));
    Calls calls;
    // Without overwrite the run fails before reading anything: there is no progress call, and the
    // old contents stay.
    EXPECT_EQ(VLR_RIP_FAILED, VLRDLL_TrackRip_Run(rip.get(), countCalls, &calls));
    EXPECT_EQ("Unable to create " + path + ": exists", std::string(VLRDLL_TrackRip_Error(rip.get())));
    EXPECT_EQ("keep me", testsupport::readText(path));
    EXPECT_EQ(0u, calls.count);

    VLRDLL_TrackRip_SetOverwrite(rip.get(), 1);
    EXPECT_EQ(VLR_RIP_DONE, VLRDLL_TrackRip_Run(rip.get(), countCalls, &calls));
    EXPECT_STREQ("", VLRDLL_TrackRip_Error(rip.get())) << "a new run forgets the last one's failure";
    EXPECT_EQ(20u, calls.count);
    EXPECT_EQ(44u + 20 * VLR_SECTOR_SIZE, fs::file_size(path));
}

TEST_F(TrackRipExports, CancelAndFailureAreToldApart)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    Calls calls;
    calls.stopAt = 4;
    Rip rip(VLRDLL_TrackRip_Create('D', 1, dir.file("c.wav").c_str(), VLR_RIP_FORMAT_WAV));
    // stopAt 4 cancels on the fifth call, and the file keeps the five sectors read up to then
    // behind its 44-byte header.
    EXPECT_EQ(VLR_RIP_CANCELLED, VLRDLL_TrackRip_Run(rip.get(), countCalls, &calls));
    EXPECT_EQ(5u, calls.count);
    EXPECT_EQ(44u + 5 * VLR_SECTOR_SIZE, fs::file_size(dir.file("c.wav")));

    Rip missing(VLRDLL_TrackRip_Create('D', 9, dir.file("m.wav").c_str(), VLR_RIP_FORMAT_WAV));
    EXPECT_EQ(VLR_RIP_FAILED, VLRDLL_TrackRip_Run(missing.get(), nullptr, nullptr));
    EXPECT_STREQ("The disc has no track 9", VLRDLL_TrackRip_Error(missing.get()));
    EXPECT_FALSE(fs::exists(dir.file("m.wav")));

    // Create refuses a null path and an unknown format with nullptr, and Run on a null rip reports
    // failure.
    EXPECT_EQ(nullptr, VLRDLL_TrackRip_Create('D', 1, nullptr, VLR_RIP_FORMAT_WAV));
    EXPECT_EQ(nullptr, VLRDLL_TrackRip_Create('D', 1, dir.file("x").c_str(), 7));
    EXPECT_EQ(VLR_RIP_FAILED, VLRDLL_TrackRip_Run(nullptr, nullptr, nullptr));
}

} // namespace
