// The 44-byte header of a CD-audio WAV file (PCM, 44100 Hz, 16-bit stereo).
#pragma once

#include <array>
#include <cstdint>

namespace vlr {

using WavHeader = std::array<uint8_t, 44>;

// Largest data size a RIFF header can state (the RIFF size is 36 more and has 32 bits).
constexpr uint32_t kMaxWavDataBytes = 0xFFFFFFFFu - 36;

// The header for dataBytes of audio, all numbers little-endian. dataBytes <= kMaxWavDataBytes.
WavHeader makeWavHeader(uint32_t dataBytes);

} // namespace vlr
