// Drives and tables of contents through the engine's exports, on generated disc images.
#include "discgen.h"
#include "test_support.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

// Each test gets its own temporary directory, so the images it writes and the cue paths it maps to
// drive letters do not collide with other tests.
class DiscExports : public ::testing::Test {
protected:
    // The engine is initialised once for the whole suite and must report 1; VLRDLL_OnExit runs
    // once after the last test.
    static void SetUpTestSuite() { ASSERT_EQ(1, VLRDLL_OnInit()); }
    static void TearDownTestSuite() { VLRDLL_OnExit(); }

    // Writes a generated disc image into the test's directory and returns the path of its cue
    // sheet, which is what a VELLORA_DRIVES entry names.
    std::string image(const std::string& name, const std::vector<discgen::TrackSpec>& tracks)
    {
        return discgen::writeImage(dir.path().string(), name, tracks).cue;
    }

    ScopedTempDir dir;
};

TEST_F(DiscExports, DrivesComeFromTheMapInOrder)
{
    {
        // The map holds semicolon-separated letter=cue entries. The lowercase d is expected back
        // as 'D', and the second E is a duplicate that is not counted, so two letters come back in
        // map order.
        ScopedEnv drives("VELLORA_DRIVES", "E=/nowhere/a.cue;d=/nowhere/b.cue;E=/dup.cue");
        char letters[26] = {};
        ASSERT_EQ(2, VLRDLL_GetCDROMs(letters));
        EXPECT_EQ('E', letters[0]);
        EXPECT_EQ('D', letters[1]);
    }
    // An empty map reports no drives, and a null buffer also yields 0.
    ScopedEnv none("VELLORA_DRIVES", "");
    char letters[26] = {};
    EXPECT_EQ(0, VLRDLL_GetCDROMs(letters));
    EXPECT_EQ(0, VLRDLL_GetCDROMs(nullptr));
}

TEST_F(DiscExports, EmptyDriveUnknownDriveAndInsertion)
{
    const std::string later = dir.file("later.cue");
    // The drive points at a cue sheet that does not exist yet. The TOC is expected to appear once
    // the image is written, without changing the map, so the cue is looked up on each call.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + later);
    EXPECT_EQ(nullptr, VLRDLL_GetTOC('D')) << "no disc yet";
    EXPECT_EQ(0, IsAudioCD('D'));
    EXPECT_EQ(nullptr, VLRDLL_GetTOC('Q')) << "no such drive";

    image("later", { { Kind::Audio, 300 } }); // the disc goes in
    DiscToc* toc = VLRDLL_GetTOC('D');
    ASSERT_NE(nullptr, toc);
    EXPECT_EQ(1u, VLRDLL_TOC_GetFirstTrack(toc));
    EXPECT_EQ(1u, VLRDLL_TOC_GetLastTrack(toc));
    EXPECT_EQ(1, IsAudioCD('D'));
    VLRDLL_FreeTOC(toc);
    // Freeing a null table is accepted, and the track getters return 0 for null.
    VLRDLL_FreeTOC(nullptr);
    EXPECT_EQ(0u, VLRDLL_TOC_GetFirstTrack(nullptr));
    EXPECT_EQ(0u, VLRDLL_TOC_GetLastTrack(nullptr));
}

TEST_F(DiscExports, KindsOfDisc)
{
    // At 75 sectors a second, 13655 sectors are 182 s and 5 frames, which is 3:02.05.
    const std::string audio = image("audio", { { Kind::Audio, 13655 } });
    const std::string dataOnly = image("data", { { Kind::Mode1, 400 } });
    // Data 0–400, audio 400–700, audio 700–775. A data first track still counts as an audio CD
    // because later tracks are audio.
    const std::string dataFirst
        = image("datafirst", { { Kind::Mode1, 400 }, { Kind::Audio, 300 }, { Kind::Audio, 75 } });
    // Enhanced CD: the data session follows the audio after a gap the image does not hold.
    discgen::TrackSpec data { Kind::Mode2, 500 };
    // The data track then starts at 300 + 600 + 11400 = 12300.
    data.gap = 11400;
    const std::string enhanced = image("enhanced", { { Kind::Audio, 300 }, { Kind::Audio, 600 }, data });
    ScopedEnv drives(
        "VELLORA_DRIVES", "D=" + audio + ";E=" + dataOnly + ";F=" + dataFirst + ";G=" + enhanced);

    EXPECT_EQ(1, IsAudioCD('D'));
    EXPECT_EQ(0, IsAudioCD('E'));
    EXPECT_EQ(1, IsAudioCD('F'));
    EXPECT_EQ(1, IsAudioCD('G'));

    TrackInfo info;
    DiscToc* toc = VLRDLL_GetTOC('D');
    ASSERT_NE(nullptr, toc);
    ASSERT_EQ(1, VLRDLL_TOC_GetTrackInfo(toc, 1, &info));
    EXPECT_EQ(13655u, info.SectorCount);
    EXPECT_EQ(3, info.Minutes);
    EXPECT_EQ(2, info.Seconds);
    EXPECT_EQ(5, info.Frames);
    VLRDLL_FreeTOC(toc);

    toc = VLRDLL_GetTOC('E');
    ASSERT_NE(nullptr, toc);
    ASSERT_EQ(1, VLRDLL_TOC_GetTrackInfo(toc, 1, &info));
    EXPECT_EQ(0u, info.IsAudio);
    VLRDLL_FreeTOC(toc);

    toc = VLRDLL_GetTOC('F');
    ASSERT_NE(nullptr, toc);
    ASSERT_EQ(1, VLRDLL_TOC_GetTrackInfo(toc, 1, &info));
    EXPECT_EQ(0u, info.IsAudio);
    ASSERT_EQ(1, VLRDLL_TOC_GetTrackInfo(toc, 3, &info));
    EXPECT_EQ(1u, info.IsAudio);
    EXPECT_EQ(700u, info.StartSector);
    EXPECT_EQ(75u, info.SectorCount);
    EXPECT_EQ(775u, info.EndSector);
    // Track 4 lies past the last track, 3, so the call reports 0.
    EXPECT_EQ(0, VLRDLL_TOC_GetTrackInfo(toc, 4, &info)) << "outside first..last";
    VLRDLL_FreeTOC(toc);

    toc = VLRDLL_GetTOC('G');
    ASSERT_NE(nullptr, toc);
    ASSERT_EQ(1, VLRDLL_TOC_GetTrackInfo(toc, 2, &info));
    EXPECT_EQ(300u, info.StartSector);
    EXPECT_EQ(600u + 11400u, info.SectorCount)
        << "the last audio track runs up to the data track, gap included";
    VLRDLL_FreeTOC(toc);
}

TEST_F(DiscExports, BrokenImagesReadAsNoDisc)
{
    // The sheet parses, but the binary it names does not exist. Like the empty sheet, it must read
    // as no disc rather than fail.
    const std::string garbage = dir.file("garbage.cue");
    testsupport::writeFile(
        garbage, std::string("FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    const std::string empty = dir.file("empty.cue");
    testsupport::writeFile(empty, "");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + garbage + ";E=" + empty);
    EXPECT_EQ(nullptr, VLRDLL_GetTOC('D'));
    EXPECT_EQ(nullptr, VLRDLL_GetTOC('E'));
    EXPECT_EQ(0, IsAudioCD('D'));
}

} // namespace
