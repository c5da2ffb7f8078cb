// Ripping through the engine's exports, on generated disc images.
#include "rip_helpers.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>

namespace {

using discgen::Kind;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

// The engine's callback has no context argument: what it saw is kept here.
std::vector<uint32_t> g_calls;
size_t g_cancelAtCall = SIZE_MAX; // the call with this index (from 0) answers 0

// After the push, size() - 1 is this call's index from 0, so g_cancelAtCall 0 cancels at the first
// call and SIZE_MAX never matches.
int32_t VLRCALL record(uint32_t percent)
{
    g_calls.push_back(percent);
    return g_calls.size() - 1 == g_cancelAtCall ? 0 : 1;
}

enum class Format { Wav, Mp3 };

// The callback defaults to record, so tests pass nullptr explicitly to rip with no callback.
int32_t rip(Format format, DriveLetter drive, uint32_t track, const std::string& path,
    ProgressCallback progress = record)
{
    return format == Format::Wav ? VLRDLL_Track_to_WAV(drive, track, path.c_str(), progress)
                                 : VLRDLL_Track_to_MP3(drive, track, path.c_str(), progress);
}

// The whole block is read first so only BitRate changes; an ASSERT failure returns from this
// helper, not from the calling test.
void setBitRate(int32_t bitRate)
{
    GlobalOptionBlock block;
    ASSERT_EQ(1, VLRDLL_GetGlobalOption(&block));
    block.BitRate = bitRate;
    ASSERT_EQ(1, VLRDLL_SetGlobalOption(&block));
}

class RipExports : public ::testing::Test {
protected:
    // The engine is initialised once for the whole suite, so state it keeps, such as the bit rate,
    // carries across tests and is reset in SetUp.
    static void SetUpTestSuite() { ASSERT_EQ(1, VLRDLL_OnInit()); }
    static void TearDownTestSuite() { VLRDLL_OnExit(); }

    void SetUp() override
    {
        g_calls.clear();
        g_cancelAtCall = SIZE_MAX;
        setBitRate(128);
        // Track 1: 300 sectors, 2: one sector, 3: data, 4: 600 sectors.
        disc = discgen::writeImage(dir.file("disc"), "disc",
            { { Kind::Audio, 300 }, { Kind::Audio, 1 }, { Kind::Mode1, 150 }, { Kind::Audio, 600 } });
    }

    // Integer division floors each value: for 300 sectors, k 0 to 2 give 0, k 3 gives 1 and the
    // last, k 299, gives 99, so 100 is never reported.
    std::vector<uint32_t> expectedCalls(uint32_t sectors) const
    {
        std::vector<uint32_t> calls;
        for (uint32_t k = 0; k < sectors; ++k)
            calls.push_back(100 * k / sectors);
        return calls;
    }

    ScopedTempDir dir;
    discgen::Image disc;
};

TEST_F(RipExports, WavIsTheHeaderThenTheTrackAsTheDiscHoldsIt)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    // Track 3 is data and is left to the refusal test; track 2 is the one-sector edge.
    for (uint32_t track : { 1u, 2u, 4u }) {
        SCOPED_TRACE(track);
        g_calls.clear();
        const std::string path = dir.file("t" + std::to_string(track) + ".wav");
        ASSERT_EQ(1, rip(Format::Wav, 'D', track, path));

        const std::vector<uint8_t> pcm = riptest::trackBytes(disc, static_cast<int>(track));
        // The sector count comes from the PCM size and is the count the progress calls are
        // measured against.
        const uint32_t sectors = static_cast<uint32_t>(pcm.size() / VLR_SECTOR_SIZE);
        riptest::writeWav(dir.file("expected.wav"), pcm);
        EXPECT_EQ(readFile(dir.file("expected.wav")), readFile(path)) << "header, then the sectors in order";
        EXPECT_EQ(expectedCalls(sectors), g_calls) << "one call per sector with 100 k / count";

        SF_INFO format {};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &format);
        ASSERT_NE(nullptr, sound) << sf_strerror(nullptr);
        EXPECT_EQ(44100, format.samplerate);
        EXPECT_EQ(2, format.channels);
        EXPECT_EQ(SF_FORMAT_WAV | SF_FORMAT_PCM_16, format.format);
        // Each sector holds 588 stereo frames, so track 1's 300 sectors give 176400 frames, four
        // seconds at 44100 Hz.
        EXPECT_EQ(sf_count_t(sectors) * 588, format.frames);
        sf_close(sound);
    }
    // The smallest and the listed case of the progress contract, spelled out.
    EXPECT_EQ(std::vector<uint32_t>({ 0 }), expectedCalls(1));
    const auto three = expectedCalls(300);
    EXPECT_EQ(
        std::vector<uint32_t>({ 0, 0, 0, 1, 1, 1 }), std::vector<uint32_t>(three.begin(), three.begin() + 6));
    EXPECT_EQ(99u, three.back());
}

TEST_F(RipExports, Mp3IsWhatLameMakesOfTheSameAudio)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    for (int32_t bitRate : { 128, 320 }) {
        for (uint32_t track : { 2u, 4u }) {
            SCOPED_TRACE("bit rate " + std::to_string(bitRate) + ", track " + std::to_string(track));
            setBitRate(bitRate); // set before the rip: the stream opened next uses it
            g_calls.clear();
            const std::string path = dir.file("rip.mp3");
            ASSERT_EQ(1, rip(Format::Mp3, 'D', track, path));
            const std::vector<uint8_t> pcm = riptest::trackBytes(disc, static_cast<int>(track));
            // The reference is lame's own encoding of the same PCM at the same bit rate, compared
            // byte for byte.
            const std::vector<uint8_t> reference = riptest::lameReference(dir.path().string(), pcm, bitRate);
            ASSERT_FALSE(reference.empty()) << "the lame command failed";
            const std::vector<uint8_t> mp3 = readFile(path);
            // The bit rate is also checked in the first frame's header, which names the failure
            // more plainly than a byte mismatch.
            EXPECT_EQ(bitRate, riptest::firstFrameBitRate(mp3));
            EXPECT_TRUE(reference == mp3) << "sizes " << reference.size() << " and " << mp3.size();
            EXPECT_EQ(expectedCalls(static_cast<uint32_t>(pcm.size() / VLR_SECTOR_SIZE)), g_calls);
        }
    }
}

TEST_F(RipExports, CancelAtTheFirstCallbackKeepsWhatWasDone)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    g_cancelAtCall = 0;
    // Cancelling at the first callback still returns 0 and leaves the WAV holding the one sector
    // read before that call.
    ASSERT_EQ(0, rip(Format::Wav, 'D', 4, dir.file("c.wav")));
    EXPECT_EQ(1u, g_calls.size());
    // The header and the one sector read, the header's sizes telling that one sector.
    std::vector<uint8_t> first = riptest::trackBytes(disc, 4);
    first.resize(VLR_SECTOR_SIZE);
    riptest::writeWav(dir.file("first.wav"), first);
    EXPECT_EQ(readFile(dir.file("first.wav")), readFile(dir.file("c.wav")));

    g_calls.clear();
    ASSERT_EQ(0, rip(Format::Mp3, 'D', 4, dir.file("c.mp3")));
    EXPECT_EQ(1u, g_calls.size());
    // No sector was encoded: the file holds only the flush of an empty stream.
    EXPECT_EQ(riptest::lameReference(dir.path().string(), {}, 128), readFile(dir.file("c.mp3")));

    g_calls.clear();
    // Call 150 is the 151st, so 151 sectors are kept: 151 times the sector size of data after a
    // 44-byte header.
    g_cancelAtCall = 150;
    ASSERT_EQ(0, rip(Format::Wav, 'D', 1, dir.file("half.wav")));
    EXPECT_EQ(151u, g_calls.size());
    const std::vector<uint8_t> half = readFile(dir.file("half.wav"));
    ASSERT_EQ(44u + 151 * VLR_SECTOR_SIZE, half.size());
    // The RIFF size at bytes 4 to 7 is the data plus 36, and the data size at 40 to 43 is the data
    // alone, both little-endian; the top byte is cast to unsigned so the shift by 24 stays out of
    // the int sign bit.
    EXPECT_EQ(151u * VLR_SECTOR_SIZE + 36, half[4] | half[5] << 8 | half[6] << 16 | unsigned(half[7]) << 24);
    EXPECT_EQ(151u * VLR_SECTOR_SIZE, half[40] | half[41] << 8 | half[42] << 16 | unsigned(half[43]) << 24);
}

TEST_F(RipExports, ReplacesAFileAndWorksWithoutACallback)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    for (Format format : { Format::Wav, Format::Mp3 }) {
        const std::string path = dir.file(format == Format::Wav ? "old.wav" : "old.mp3");
        // This is a 1 MiB file of x, far larger than the one-sector rip, so any tail left by an
        // in-place overwrite would show as xxxx.
        testsupport::writeFile(path, std::string(1 << 20, 'x'));
        ASSERT_EQ(1, rip(format, 'D', 2, path, nullptr));
        const std::vector<uint8_t> bytes = readFile(path);
        EXPECT_LT(bytes.size(), 4096u) << "truncated, not overwritten in place";
        EXPECT_EQ(std::string::npos, std::string(bytes.begin(), bytes.end()).find("xxxx"));
    }
}

TEST_F(RipExports, RefusalsCreateNoFileAndCallNothing)
{
    testsupport::writeFile(dir.file("plain"), "a file, not a folder");
    // E names a cue file that is never written, so that drive has no disc.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue + ";E=" + dir.file("no-disc.cue"));
    struct Case {
        const char* what;
        DriveLetter drive;
        uint32_t track;
        std::string path;
    };
    const Case cases[] = {
        { "no such drive", 'Q', 1, dir.file("q.out") },
        { "no disc in the drive", 'E', 1, dir.file("e.out") },
        { "a data track", 'D', 3, dir.file("data.out") },
        { "a track the disc lacks", 'D', 5, dir.file("five.out") },
        { "track 0", 'D', 0, dir.file("zero.out") },
        { "a folder that does not exist", 'D', 1, dir.file("missing/x.out") },
        { "a file where a folder should be", 'D', 1, dir.file("plain/x.out") },
    };
    for (const Case& c : cases) {
        for (Format format : { Format::Wav, Format::Mp3 }) {
            SCOPED_TRACE(std::string(c.what) + (format == Format::Wav ? " (WAV)" : " (MP3)"));
            g_calls.clear();
            // An empty g_calls shows that each refusal comes before any sector is read or
            // reported.
            EXPECT_EQ(0, rip(format, c.drive, c.track, c.path));
            EXPECT_TRUE(g_calls.empty());
            EXPECT_FALSE(std::filesystem::exists(c.path));
        }
    }
    // A null path is refused for both formats as well.
    EXPECT_EQ(0, VLRDLL_Track_to_WAV('D', 1, nullptr, record));
    EXPECT_EQ(0, VLRDLL_Track_to_MP3('D', 1, nullptr, record));
}

TEST_F(RipExports, AFailedWriteRemovesThePartialFile)
{
    VELLORA_LINUX_ONLY("a file size limit (setrlimit) stands in for a full disk");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    // A file size limit fails writes as a full disk does: a one-sector track fails only when the
    // buffered stream is flushed at the close, a long one already on a write.
    for (Format format : { Format::Wav, Format::Mp3 }) {
        for (uint32_t track : { 2u, 4u }) {
            SCOPED_TRACE(std::to_string(track) + (format == Format::Wav ? " (WAV)" : " (MP3)"));
            const std::string path = dir.file("full");
            int32_t result = -1;
            testing::internal::CaptureStderr();
            {
                // The limit holds only inside this block, so it is lifted before the checks and
                // before the next rip.
                testsupport::FileSizeLimit limit(track == 2 ? 400 : 64 * 1024);
                result = rip(format, 'D', track, path);
            }
            const std::string errors = testing::internal::GetCapturedStderr();
            // Both formats report a failed write with 0 and name the path on stderr, whether the
            // write or the close failed.
            EXPECT_EQ(0, result);
            EXPECT_NE(std::string::npos, errors.find("Unable to write " + path)) << errors;
            EXPECT_FALSE(std::filesystem::exists(path)) << "no file claims a length it lacks";
        }
    }
}

TEST_F(RipExports, NeverWritesThroughALinkOrIntoADevice)
{
    VELLORA_LINUX_ONLY("symbolic links and /dev/null");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    // The dangling link points at elsewhere.wav, which must still not exist at the end: the rip
    // may not create a file through the link.
    std::filesystem::create_symlink(dir.file("elsewhere.wav"), dir.file("dangling.wav"));
    testsupport::writeFile(dir.file("target.wav"), "kept");
    std::filesystem::create_symlink(dir.file("target.wav"), dir.file("link.wav"));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        { dir.file("dangling.wav"), "symbolic link" },
        { dir.file("link.wav"), "symbolic link" },
        { "/dev/null", "device" },
    };
    // Each path is refused before any sector is read: the error names the path and the reason, and
    // no progress call is made.
    for (const Case& c : cases) {
        for (Format format : { Format::Wav, Format::Mp3 }) {
            SCOPED_TRACE(c.path + (format == Format::Wav ? " (WAV)" : " (MP3)"));
            g_calls.clear();
            testing::internal::CaptureStderr();
            EXPECT_EQ(0, rip(format, 'D', 2, c.path));
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_NE(std::string::npos, errors.find("Unable to create " + c.path)) << errors;
            EXPECT_NE(std::string::npos, errors.find(c.reason)) << errors;
            EXPECT_TRUE(g_calls.empty());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.wav")));
    // Writing through link.wav would have changed its target; instead the target keeps its text
    // and the dangling link stays a link.
    EXPECT_EQ("kept", testsupport::readText(dir.file("target.wav")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.wav")));
}

TEST_F(RipExports, UnreadableSectorsBecomeSilenceAndAreCounted)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    // Sectors 10 to 19 of track 1 cannot be read.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue + "?bad=10-19");
    std::vector<uint8_t> pcm = riptest::trackBytes(disc, 1);
    // Zeroing sectors 10 to 19, the bytes from 10 to 20 sectors into the track, gives the audio
    // the rip should produce.
    std::fill(pcm.begin() + 10 * VLR_SECTOR_SIZE, pcm.begin() + 20 * VLR_SECTOR_SIZE, 0);

    testing::internal::CaptureStderr();
    ASSERT_EQ(1, rip(Format::Wav, 'D', 1, dir.file("bad.wav")));
    // The count is 10, one for each unread sector, and the WAV message says written where the MP3
    // one says encoded.
    EXPECT_EQ("10 sectors of track 1 could not be read and were written as silence\n",
        testing::internal::GetCapturedStderr());
    riptest::writeWav(dir.file("expected.wav"), pcm);
    EXPECT_EQ(readFile(dir.file("expected.wav")), readFile(dir.file("bad.wav")));

    testing::internal::CaptureStderr();
    ASSERT_EQ(1, rip(Format::Mp3, 'D', 1, dir.file("bad.mp3")));
    EXPECT_EQ("10 sectors of track 1 could not be read and were encoded as silence\n",
        testing::internal::GetCapturedStderr());
    // The MP3 is compared with lame's encoding of the zeroed PCM, so the silence is encoded as
    // real samples.
    EXPECT_EQ(riptest::lameReference(dir.path().string(), pcm, 128), readFile(dir.file("bad.mp3")));
}

} // namespace
