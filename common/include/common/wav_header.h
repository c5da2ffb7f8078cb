// The 44-byte header of a 16-bit integer PCM WAV file; CD audio (44100 Hz stereo) unless told otherwise.
#pragma once

#include <array>
#include <cstdint>

namespace vlr {

using WavHeader = std::array<uint8_t, 44>;

// The largest data size a header can state: the RIFF size, 36 more, has 32 bits.
inline constexpr uint32_t kMaxWavDataBytes = 0xFFFFFFFFu - 36;

// The header for dataBytes of audio, every number little-endian. dataBytes <= kMaxWavDataBytes.
WavHeader makeWavHeader(uint32_t dataBytes, uint16_t channels = 2, uint32_t sampleRate = 44100);

} // namespace vlr
