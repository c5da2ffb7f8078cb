// MP3 to WAV through the converter library: the system's WAV format, sample-exact against mpg123.
#include "morrel_fixture.h"

#include <cstring>

namespace convert_test {
namespace {

// The canonical 44-byte header of 44100 Hz 16-bit stereo PCM, with sizes that match the file.
void expectSystemWav(const std::string& path)
{
    const auto bytes = testsupport::readFile(path);
    ASSERT_GE(bytes.size(), 44u);
    // Reads a little-endian 32-bit value. The top byte is cast first so the shift by 24 is done in
    // unsigned arithmetic.
    auto u32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16
            | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    // The RIFF size is the file size minus 8.
    EXPECT_EQ(bytes.size() - 8, u32(4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(16u, u32(16));
    EXPECT_EQ(1u, u16(20));
    EXPECT_EQ(2u, u16(22));
    EXPECT_EQ(44100u, u32(24));
    // 44100 Hz × 2 channels × 2 bytes = 176400 bytes per second; each frame is 4 bytes.
    EXPECT_EQ(176400u, u32(28));
    EXPECT_EQ(4u, u16(32));
    EXPECT_EQ(16u, u16(34));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "data", 4));
    // The data size is the file size minus the 44-byte header, so nothing follows the data.
    EXPECT_EQ(bytes.size() - 44, u32(40));
}

TEST_F(MorrelTest, OwnMp3DecodesSampleForSampleLikeMpg123)
{
    VELLORA_LINUX_ONLY("the reference comes from the mpg123 program");
    // 100003 frames, not a whole number of MP3 frames, so padding would show in the count.
    const int64_t frames = 100003;
    const std::string mp3 = ownMp3("tone", frames);
    const std::string wav = file("tone-back.wav");
    ASSERT_EQ(1, Morrel_MP3_to_WAV(mp3.c_str(), wav.c_str(), nullptr));
    expectSystemWav(wav);

    const std::string reference = file("mpg123.wav");
    // The reference WAV is written by the mpg123 program itself.
    ASSERT_EQ(0, testsupport::run("mpg123 -q -w '" + reference + "' '" + mp3 + "'"));
    const WavData ours = readWav(wav);
    const WavData theirs = readWav(reference);
    ASSERT_TRUE(ours.ok && theirs.ok);
    // Exact gapless length: frames × 2 channels interleaved samples.
    EXPECT_EQ(frames * 2, static_cast<int64_t>(ours.samples.size()));
    // Identical samples, not just close ones.
    EXPECT_TRUE(ours.samples == theirs.samples);
}

// A WAV of the given channels and rate, encoded by the lame program with lameOptions.
struct ForeignMp3 {
    const char* name;
    const char* lameOptions;
    int channels;
    int rate;
};

// Files other encoders' settings give: MPEG-1, 2 and 2.5, mono, VBR; all come out as 44100 Hz stereo.
// The bit rates leave room for LAME's Info tag (it drops the tag from tiny frames, and with it the gapless
// length that the duration check relies on).
const ForeignMp3 kForeign[] = {
    { "mpeg1_mono_cbr", "-b 64 -m m", 1, 44100 },
    { "mpeg1_48000_vbr", "-V 2", 2, 48000 },
    { "mpeg2_22050_mono", "-b 64 -m m", 1, 22050 },
    { "mpeg2_16000_stereo", "-b 64 -m j", 2, 16000 },
    { "mpeg25_8000_mono", "-b 32 -m m", 1, 8000 },
    { "mpeg25_11025_abr", "--abr 40", 2, 11025 },
};

TEST_F(MorrelTest, ForeignMp3sComeOutAs44100HzStereoOfTheSameDuration)
{
    VELLORA_LINUX_ONLY("the MP3s come from the lame program");
    for (const auto& f : kForeign) {
        SCOPED_TRACE(f.name);
        // Two seconds at the source's own rate.
        const int64_t frames = f.rate * 2;
        const std::string source = file(std::string(f.name) + ".wav");
        writeToneWav(source, SF_FORMAT_WAV | SF_FORMAT_PCM_16, f.channels, f.rate, frames);
        const std::string mp3 = file(std::string(f.name) + ".mp3");
        ASSERT_EQ(0,
            testsupport::run(std::string("lame --silent --noreplaygain ") + f.lameOptions + " '" + source
                + "' '" + mp3 + "'"));
        const std::string wav = file(std::string(f.name) + "-out.wav");
        ASSERT_EQ(1, Morrel_MP3_to_WAV(mp3.c_str(), wav.c_str(), nullptr));
        expectSystemWav(wav);

        const WavData out = readWav(wav);
        ASSERT_TRUE(out.ok);
        const double seconds = static_cast<double>(frames) / f.rate;
        // Output frames divided by 44100 give the seconds. The tolerance is 1152 samples at the
        // source rate, for example 1152 / 8000 = 0.144 s.
        EXPECT_NEAR(seconds, out.samples.size() / 2 / 44100.0, 1152.0 / f.rate);
        if (f.channels == 1) {
            bool same = true;
            // Compares each left sample with the right sample that follows it.
            for (size_t i = 0; i + 1 < out.samples.size(); i += 2)
                same = same && out.samples[i] == out.samples[i + 1];
            EXPECT_TRUE(same) << "mono is duplicated to both channels";
        }
        // Same decoder, same resampler: the mpg123 program gives the same samples.
        const std::string reference = file(std::string(f.name) + "-mpg123.wav");
        ASSERT_EQ(0,
            testsupport::run(
                "mpg123 -q --resample NtoM -r 44100 --stereo -e s16 -w '" + reference + "' '" + mp3 + "'"));
        EXPECT_TRUE(readWav(reference).samples == out.samples);
    }
}

TEST_F(MorrelTest, Id3TagsAtEitherEndAreNotAudio)
{
    const std::string mp3 = ownMp3("tone", 44100);
    const auto audio = testsupport::readFile(mp3);
    // ID3v2.3 with one title frame, then the MP3, then a 128-byte ID3v1 tag.
    std::string tagged("ID3\x03\x00\x00\x00\x00\x00\x15", 10);
    tagged += std::string("TIT2\x00\x00\x00\x0b\x00\x00\x00", 11) + "Vellora!!!";
    tagged.append(audio.begin(), audio.end());
    // An ID3v1 tag: "TAG" and a title, zero-padded to 128 bytes.
    std::string v1 = "TAG" + std::string("A title");
    v1.resize(128, '\0');
    tagged += v1;
    const std::string taggedPath = file("tagged.mp3");
    testsupport::writeFile(taggedPath, tagged);

    const std::string plainWav = file("plain.wav");
    const std::string taggedWav = file("tagged.wav");
    ASSERT_EQ(1, Morrel_MP3_to_WAV(mp3.c_str(), plainWav.c_str(), nullptr));
    ASSERT_EQ(1, Morrel_MP3_to_WAV(taggedPath.c_str(), taggedWav.c_str(), nullptr));
    // Byte-identical WAVs: neither tag adds samples.
    EXPECT_EQ(testsupport::readFile(plainWav), testsupport::readFile(taggedWav));
}

TEST_F(MorrelTest, AnEmptyRecordingMakesTheRoundTrip)
{
    const std::string wav = file("empty.wav");
    // Zero frames.
    writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0);
    const std::string mp3 = file("empty.mp3");
    ASSERT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), ProgressLog::callback));
    // With nothing to encode, progress still reports exactly 0 and 100.
    EXPECT_EQ(std::vector<uint32_t>({ 0, 100 }), ProgressLog::calls);
    const std::string back = file("empty-back.wav");
    ASSERT_EQ(1, Morrel_MP3_to_WAV(mp3.c_str(), back.c_str(), nullptr));
    expectSystemWav(back);
    // 44 bytes is the header alone, with a data size of 0.
    EXPECT_EQ(44u, testsupport::readFile(back).size());
}

TEST_F(MorrelTest, Mp3ProgressRunsFromZeroToHundredAndStopKeepsAnHonestWav)
{
    const std::string mp3 = ownMp3("tone", 44100 * 20);
    ASSERT_EQ(1, Morrel_MP3_to_WAV(mp3.c_str(), file("whole.wav").c_str(), ProgressLog::callback));
    expectWholeRun(ProgressLog::calls);
    // Twenty seconds of audio give more than 50 distinct reports.
    EXPECT_GT(ProgressLog::calls.size(), 50u);

    // 0 stops at the first report and 40 stops midway.
    for (const int stopAt : { 0, 40 }) {
        SCOPED_TRACE(stopAt);
        ProgressLog::reset(stopAt);
        const std::string wav = file("part" + std::to_string(stopAt) + ".wav");
        EXPECT_EQ(0, Morrel_MP3_to_WAV(mp3.c_str(), wav.c_str(), ProgressLog::callback));
        // The last figure reported is the one at which the callback said stop.
        EXPECT_EQ(static_cast<uint32_t>(stopAt), ProgressLog::calls.back());
        expectSystemWav(wav); // the part that stays says how long it is
        // Less audio is kept than (stopAt + 2) % of the whole. For 40 that is 44100 × 20 × 2 × 42
        // / 100 = 740880 samples.
        EXPECT_LT(readWav(wav).samples.size(), 44100u * 20 * 2 * (stopAt + 2) / 100);
    }
}

} // namespace
} // namespace convert_test
