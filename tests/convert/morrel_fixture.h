// The converter library started for each test, with a bit rate in the option store and a scratch folder.
#pragma once

#include "audio_files.h"
#include "morrel.h"
#include "ostrel.h"
#include "progress_log.h"
#include "test_support.h"

#include <sndfile.h>

#include <gtest/gtest.h>

namespace convert_test {

class MorrelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_GlobalOption.Set_Int(OPT_MP3_BITRATE, 128);
        ASSERT_NE(0, Morrel_OnInit());
        ProgressLog::reset();
    }
    void TearDown() override { Morrel_OnExit(); }

public:
    std::string file(const std::string& name) const { return dir_.file(name); }

    // A 44.1 kHz 16-bit stereo tone converted by the library itself.
    std::string ownMp3(const std::string& name, int64_t frames)
    {
        const std::string wav = file(name + ".wav");
        writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames);
        const std::string mp3 = file(name + ".mp3");
        EXPECT_EQ(1, Morrel_WAV_to_MP3(wav.c_str(), mp3.c_str(), nullptr));
        return mp3;
    }

protected:
    testsupport::ScopedTempDir dir_;
};

// Every figure from 0 to 100 in whole steps, each at most once: what a gauge may rely on.
inline void expectWholeRun(const std::vector<uint32_t>& calls)
{
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(0u, calls.front());
    EXPECT_EQ(100u, calls.back());
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LT(calls[i - 1], calls[i]) << "at call " << i;
}

} // namespace convert_test
