// Turns one track's interleaved 16-bit PCM into a file of the chosen format.
#pragma once

#include "pipeline/encode_settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vlr {

class TrackFile;

struct PcmFormat {
    unsigned channels = 2;
    unsigned sampleRate = 44100;
};

class TrackEncoder {
public:
    virtual ~TrackEncoder() = default;
    // Interleaved frames; throws on failure.
    virtual void encode(const int16_t* frames, size_t count) = 0;
    // Completes the stream and its headers with what was encoded (also after a stop, so a kept part
    // states its true length); the caller closes the file. Throws on failure.
    virtual void finish() = 0;
};

// An encoder writing into `file` (open and empty). Throws std::runtime_error when the settings or the
// format are refused.
std::unique_ptr<TrackEncoder> makeTrackEncoder(
    const EncodeSettings& settings, const PcmFormat& format, TrackFile& file);

} // namespace vlr
