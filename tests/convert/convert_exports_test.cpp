// Conversions through the engine's public exports and through vellora-cli, on real files.
#include "audio_files.h"
#include "morrel.h"
#include "test_support.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>

namespace convert_test {
namespace {

namespace fs = std::filesystem;

// Progress callbacks: returning 1 lets a conversion go on, and returning 0 cancels it at the first
// report.
int32_t VLRCALL keepGoing(uint32_t)
{
    return 1;
}
int32_t VLRCALL stopAtOnce(uint32_t)
{
    return 0;
}

// True when the converter refuses work because nobody started it: the engine stopped it again.
bool converterStopped(const std::string& wav, const std::string& scratch)
{
    // The capture keeps the expected refusal off the test output and gives its text for the search
    // below.
    StderrCapture quiet;
    // The converter is called directly with no progress callback. A result of 0 alone could mean
    // any failure, so the "not started" text is what shows that it was stopped.
    const bool refused = Morrel_WAV_to_MP3(wav.c_str(), scratch.c_str(), nullptr) == 0;
    return refused && quiet.text().find("not started") != std::string::npos;
}

// The engine is started through its export before each test, which fails at once if the export
// returns 0, and it is stopped after each test.
class ConvertExports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(0, VLRDLL_OnInit()); }
    void TearDown() override { VLRDLL_OnExit(); }

    std::string tone(const std::string& name, int64_t frames)
    {
        const std::string path = dir_.file(name);
        writeToneWav(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames);
        return path;
    }

    testsupport::ScopedTempDir dir_;
};

TEST_F(ConvertExports, RoundTripAtTheBitRateSetInTheEngine)
{
    // The whole option block is read first, so writing it back changes only BitRate.
    GlobalOptionBlock options;
    ASSERT_NE(0, VLRDLL_GetGlobalOption(&options));
    options.BitRate = 160;
    ASSERT_NE(0, VLRDLL_SetGlobalOption(&options));

    // 44100 × 2 + 17 = 88217 frames, which is not a whole number of 1152-sample MP3 frames. Equal
    // sample counts after the round trip therefore show that no padding was added.
    const std::string wav = tone("tone.wav", 44100 * 2 + 17);
    const std::string mp3 = dir_.file("tone.mp3");
    const std::string back = dir_.file("back.wav");
    ASSERT_EQ(1, VLRDLL_WAV_to_MP3(wav.c_str(), mp3.c_str(), keepGoing));
    // decodeMp3 reports the bit rate of the first frame, so a constant 160 kbit/s stream is
    // expected.
    EXPECT_EQ(160, decodeMp3(mp3).bitrate);
    ASSERT_EQ(1, VLRDLL_MP3_to_WAV(mp3.c_str(), back.c_str(), keepGoing));
    // Only the counts can match, since the MP3 step is lossy; the samples themselves differ.
    EXPECT_EQ(readWav(wav).samples.size(), readWav(back).samples.size());
    // Even after a successful call, the engine stops the converter again.
    EXPECT_TRUE(converterStopped(wav, dir_.file("scratch.mp3")));
}

TEST_F(ConvertExports, CancelAndFailureReturnZeroAndStopTheConverter)
{
    const std::string wav = tone("tone.wav", 44100);
    // Cancelling at the first progress report must count as a failure.
    EXPECT_EQ(0, VLRDLL_WAV_to_MP3(wav.c_str(), dir_.file("cancelled.mp3").c_str(), stopAtOnce));
    EXPECT_TRUE(converterStopped(wav, dir_.file("scratch.mp3")));
    {
        // The missing source produces a diagnostic; the capture keeps it off the test output.
        StderrCapture quiet;
        EXPECT_EQ(
            0, VLRDLL_MP3_to_WAV(dir_.file("missing.mp3").c_str(), dir_.file("x.wav").c_str(), keepGoing));
    }
    EXPECT_TRUE(converterStopped(wav, dir_.file("scratch.mp3")));
    // A failed MP3-to-WAV conversion must not leave its output file.
    EXPECT_FALSE(fs::exists(dir_.file("x.wav")));
}

class ConvertCli : public ConvertExports {
protected:
    // Runs vellora-cli with its output in a file; returns the exit status.
    int cli(const std::string& args)
    {
        // VELLORA_TEST_BIN, the folder of the built command-line program, must be set in the
        // environment.
        const std::string bin = std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli";
        // Both output streams go to cli.log, which is rewritten on every run, so log() shows only
        // the last command.
        return testsupport::run(bin + " " + args + " > '" + dir_.file("cli.log") + "' 2>&1");
    }
    std::string log()
    {
        const auto bytes = testsupport::readFile(dir_.file("cli.log"));
        return { bytes.begin(), bytes.end() };
    }
};

TEST_F(ConvertCli, ConvertsEachFileIntoTheFolderAndBack)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    const std::string a = tone("a.wav", 44100);
    const std::string b = tone("b.wav", 22050);
    const std::string out = dir_.file("out");
    // Two inputs, one --out folder, which the program creates. On failure the log is printed.
    ASSERT_EQ(0, cli("convert '" + a + "' '" + b + "' --to mp3 --out '" + out + "'")) << log();
    EXPECT_TRUE(decodeMp3(out + "/a.mp3").ok);
    // b.wav has 22050 frames and the decoded MP3 must have exactly as many, so its gapless length
    // survives.
    EXPECT_EQ(22050, decodeMp3(out + "/b.mp3").frames());
    EXPECT_NE(std::string::npos, log().find("b.mp3: done")) << log();

    ASSERT_EQ(0, cli("convert '" + out + "/a.mp3' '" + out + "/b.mp3' --to wav --out '" + out + "'"))
        << log();
    EXPECT_EQ(readWav(a).samples.size(), readWav(out + "/a.wav").samples.size());
    // 22050 frames × 2 channels = 44100 interleaved samples.
    EXPECT_EQ(22050u * 2, readWav(out + "/b.wav").samples.size());
}

TEST_F(ConvertCli, KeepsExistingFilesGoesOnAfterABadOneAndRefusesBadRequests)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    const std::string good = tone("good.wav", 4410);
    const std::string bad = dir_.file("bad.wav");
    testsupport::writeFile(bad, "not audio at all");
    const std::string out = dir_.file("out");
    fs::create_directory(out);
    testsupport::writeFile(out + "/kept.mp3", "precious");
    const std::string kept = tone("kept.wav", 4410);

    // Exit status 1: some files failed, yet the run went on. bad.wav is rejected, kept.wav is
    // skipped because out/kept.mp3 exists, and good.wav is still converted.
    EXPECT_EQ(1, cli("convert '" + bad + "' '" + kept + "' '" + good + "' --to mp3 --out '" + out + "'"));
    EXPECT_NE(std::string::npos, log().find(bad + ": not a WAV file")) << log();
    EXPECT_NE(std::string::npos, log().find("kept.mp3 exists")) << log();
    // The existing file keeps its eight bytes.
    EXPECT_EQ(std::vector<uint8_t>({ 'p', 'r', 'e', 'c', 'i', 'o', 'u', 's' }),
        testsupport::readFile(out + "/kept.mp3"));
    EXPECT_TRUE(decodeMp3(out + "/good.mp3").ok);
    EXPECT_FALSE(fs::exists(out + "/bad.mp3"));

    // With --overwrite, the same request replaces kept.mp3 and exits with 0.
    EXPECT_EQ(0, cli("convert '" + kept + "' --to mp3 --out '" + out + "' --overwrite")) << log();
    EXPECT_TRUE(decodeMp3(out + "/kept.mp3").ok);

    // Each malformed request exits with status 2: no input, no --to, an unknown target, no --out,
    // a bit rate for a WAV target, and a bit rate of 100.
    for (const char* request :
        { "convert", "convert x.wav --out d", "convert x.wav --to ogg --out d", "convert x.wav --to mp3",
            "convert x.mp3 --to wav --out d --bitrate 128", "convert x.wav --to mp3 --out d --bitrate 100" })
        EXPECT_EQ(2, cli(request)) << request;
}

// Names the file system cannot hold fail with the reason, never abort the program: an output name of 256
// bytes (a 255-byte input whose extension grows), an output folder with a component over 255 bytes and
// one over 4096 bytes in all.
TEST_F(ConvertCli, NamesTooLongFailWithTheReason)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    // 251 + 4 = 255 bytes, the longest name a component may have. The .flac extension in the first
    // case makes the output name 256 bytes.
    const std::string wav = tone(std::string(251, 'a') + ".wav", 4410);
    std::string deep = dir_.file("deep");
    // Adds 201-byte steps until the path passes 4200 bytes. Each component stays at 200 bytes, so
    // only the total length is over the limit.
    while (deep.size() <= 4200)
        deep += "/" + std::string(200, 'd');
    for (const std::string& args : { "--to flac --out '" + dir_.file("out") + "'",
             "--to mp3 --out '" + dir_.file(std::string(300, 'o')) + "'", "--to mp3 --out '" + deep + "'" }) {
        SCOPED_TRACE(args);
        EXPECT_EQ(1, cli("convert '" + wav + "' " + args)) << log();
        EXPECT_NE(std::string::npos, log().find("File name too long")) << log();
        // "terminate" in the log would mean an uncaught exception ended the program.
        EXPECT_EQ(std::string::npos, log().find("terminate")) << log();
    }
}

} // namespace
} // namespace convert_test
