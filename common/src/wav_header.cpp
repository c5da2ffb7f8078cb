/*
 * Builds the 44-byte header of a 16-bit integer PCM WAV file, with every field little-endian.
 */
#include "common/wav_header.h"

#include <cstring>

namespace vlr {

namespace {

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

WavHeader makeWavHeader(uint32_t dataBytes, uint16_t channels, uint32_t sampleRate)
{
    constexpr uint16_t kBits = 16;
    const uint16_t blockAlign = static_cast<uint16_t>(channels * kBits / 8);
    WavHeader h {};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size counts everything after its own field: 36 header bytes plus the data.
    put32(&h[4], dataBytes + 36);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    put32(&h[16], 16);
    put16(&h[20], 1); // integer PCM
    put16(&h[22], channels);
    put32(&h[24], sampleRate);
    // Byte rate: stereo at 44100 Hz gives blockAlign 4 and 176400 bytes per second.
    put32(&h[28], sampleRate * blockAlign);
    put16(&h[32], blockAlign);
    put16(&h[34], kBits);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], dataBytes);
    return h;
}

} // namespace vlr
