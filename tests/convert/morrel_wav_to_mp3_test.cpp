// WAV to MP3 through the converter library: the WAV formats users have, length, level, tag, options.
#include "morrel_fixture.h"

#include <mpg123.h>

#include <cmath>
#include <limits>

namespace convert_test {
namespace {

struct WavVariant {
    const char* name;
    int format;
    int channels;
    int rate;
};

const WavVariant kVariants[] = {
    { "u8_mono_44100", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 44100 },
    { "s16_stereo_44100", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100 },
    { "s24_stereo_48000", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000 },
    { "s32_mono_22050", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 22050 },
    { "float_stereo_44100", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100 },
    { "double_stereo_32000", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 32000 },
    { "extensible_s16_stereo_44100", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 44100 },
    { "extensible_float_mono_16000", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 1, 16000 },
    { "ulaw_mono_8000", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000 },
    { "msadpcm_stereo_22050", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 22050 },
    { "s16_stereo_96000", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 96000 },
};

TEST_F(MorrelTest, EveryWavVariantEncodesAtItsLengthAndLevel)
{
    for (const auto& v : kVariants) {
        SCOPED_TRACE(v.name);
        const int64_t frames = v.rate * 3 / 2; // 1.5 s
        const std::string wav = file(std::string(v.name) + ".wav");
        const std::string mp3 = file(std::string(v.name) + ".mp3");
        writeToneWav(wav, v.format, v.channels, v.rate, frames, 0.5);
        ASSERT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), nullptr));

        const Decoded d = decodeMp3(mp3);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(v.channels, d.channels);
        if (d.rate >= 32000) { // MPEG-1; at the lower rates LAME caps the bit rate as the format requires
            EXPECT_EQ(128, d.bitrate);
        }
        if (v.channels == 2) {
            EXPECT_EQ(MPG123_M_JOINT, d.mode);
        }
        // Within one MP3 frame of the source's duration (ADPCM rounds the length up to whole blocks).
        const double seconds = static_cast<double>(readWav(wav).samples.size() / v.channels) / v.rate;
        EXPECT_NEAR(seconds, static_cast<double>(d.frames()) / d.rate, 1152.0 / d.rate);
        // A sine at half scale: RMS 0.5 / sqrt(2). Float read without scaling would come out silent.
        EXPECT_NEAR(0.5 / std::sqrt(2.0) * 32768, rms(d.samples), 0.1 * 0.5 / std::sqrt(2.0) * 32768);
    }
}

TEST_F(MorrelTest, SixteenBitStereoDecodesToTheSourceLengthAndMatchesLame)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    // An odd length, not a multiple of the frame size, so padding at either end would show.
    const int64_t frames = 100003;
    const std::string wav = file("tone.wav");
    writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames);
    const std::string mp3 = file("tone.mp3");
    ASSERT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), nullptr));

    const Decoded d = decodeMp3(mp3);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(44100, d.rate);
    EXPECT_EQ(frames, d.frames()); // the Info tag tells the decoder the delay and the padding

    // The lame program with the same settings writes the very same bytes, Info tag included.
    const std::string reference = file("lame.mp3");
    ASSERT_EQ(0,
        testsupport::run("lame --silent -b 128 -m j -q 2 --noreplaygain '" + wav + "' '" + reference + "'"));
    EXPECT_EQ(testsupport::readFile(reference), testsupport::readFile(mp3));
}

TEST_F(MorrelTest, FloatSamplesOutsideFullScaleOrNotNumbersAreMadeSafe)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples;
    for (int i = 0; i < 44100; ++i) {
        const float specials[] = { nan, inf, -inf, 4.0f, -4.0f, 0.25f };
        samples.push_back(specials[i % 6]);
        samples.push_back(0.25f * std::sin(i * 0.05f));
    }
    const std::string wav = file("wild.wav");
    writeFloatWav(wav, 2, 44100, samples);
    const std::string mp3 = file("wild.mp3");
    ASSERT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), nullptr));
    const Decoded d = decodeMp3(mp3);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(44100, d.frames());
}

TEST_F(MorrelTest, BitRateIsTheOptionStoresAtTheStartOfEachConversion)
{
    const std::string wav = file("tone.wav");
    writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100);
    for (const int kbps : { 32, 192, 320 }) {
        g_GlobalOption.Set_Int(OPT_MP3_BITRATE, kbps);
        const std::string mp3 = file("tone" + std::to_string(kbps) + ".mp3");
        ASSERT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), nullptr));
        EXPECT_EQ(kbps, decodeMp3(mp3).bitrate);
    }
}

TEST_F(MorrelTest, ProgressRunsFromZeroToHundredOncePerFigure)
{
    const std::string wav = file("tone.wav");
    writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 20);
    ASSERT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), file("tone.mp3").c_str(), ProgressLog::callback));
    expectWholeRun(ProgressLog::calls);
    EXPECT_GT(ProgressLog::calls.size(), 50u); // a 20 s file reports most figures on the way
}

TEST_F(MorrelTest, StopStopsAtOnceAndKeepsAPlayablePart)
{
    const int64_t frames = 44100 * 20;
    const std::string wav = file("tone.wav");
    writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames);
    for (const int stopAt : { 0, 40 }) {
        SCOPED_TRACE(stopAt);
        ProgressLog::reset(stopAt);
        const std::string mp3 = file("part" + std::to_string(stopAt) + ".mp3");
        EXPECT_EQ(0, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), ProgressLog::callback));
        ASSERT_FALSE(ProgressLog::calls.empty());
        EXPECT_EQ(static_cast<uint32_t>(stopAt), ProgressLog::calls.back()); // no call after the stop
        const Decoded d = decodeMp3(mp3);
        if (stopAt > 0) {
            EXPECT_TRUE(d.ok);
        }
        EXPECT_LT(d.frames(), frames * (stopAt + 2) / 100);
    }
}

} // namespace
} // namespace convert_test
