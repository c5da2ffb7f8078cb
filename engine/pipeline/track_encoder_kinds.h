// The encoders behind makeTrackEncoder, one per format.
#pragma once

#include "pipeline/track_encoder.h"

namespace vlr {

std::unique_ptr<TrackEncoder> makeWavEncoder(const PcmFormat& format, OutputFile& file);
std::unique_ptr<TrackEncoder> makeMp3Encoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file);
std::unique_ptr<TrackEncoder> makeFlacEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file);

// Ogg Opus and Ogg Vorbis: built where their libraries are (not in the Windows build).
std::unique_ptr<TrackEncoder> makeOpusEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file);
std::unique_ptr<TrackEncoder> makeVorbisEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file);
// WavPack (lossless), likewise not in the Windows build.
std::unique_ptr<TrackEncoder> makeWavPackEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file);

} // namespace vlr
