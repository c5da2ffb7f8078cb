// The WAV header builder, byte for byte.
#include "common/wav_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WavHeader, StatesTheSizesOfCdAudio)
{
    const vlr::WavHeader h = vlr::makeWavHeader(2352);
    const std::string text(h.begin(), h.end());
    const std::string expected
        = std::string("RIFF\x54\x09\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00", 24)
        + std::string("\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00"
                      "data\x30\x09\x00\x00",
            20);
    EXPECT_EQ(expected, text);
    const vlr::WavHeader largest = vlr::makeWavHeader(vlr::kMaxWavDataBytes);
    // At kMaxWavDataBytes the four bytes after the RIFF tag must all be 0xff.
    EXPECT_EQ(std::string(4, '\xff'), std::string(largest.begin() + 4, largest.begin() + 8));
}

TEST(WavHeader, OtherFormatsStateTheirRateAndFrameSize)
{
    const vlr::WavHeader h = vlr::makeWavHeader(0, 1, 48000); // mono: 96000 bytes a second, 2 a frame
    // Bytes 22 to 36 cover the fmt chunk from the channel count through the bits per sample.
    EXPECT_EQ(std::string("\x01\x00\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00", 14),
        std::string(h.begin() + 22, h.begin() + 36));
}

} // namespace
