// Turns one track's interleaved 16-bit PCM into a file of the chosen format.
#pragma once

#include "pipeline/encode_settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vlr {

class OutputFile;

struct PcmFormat {
    unsigned channels = 2;
    unsigned sampleRate = 44100;
    uint64_t frames = 0; // the stream's length when known beforehand (FLAC places its seek points by it)
};

class TrackEncoder {
public:
    virtual ~TrackEncoder() = default;
    // Interleaved frames; false with the reason (a full disk, the path named) when they were not taken.
    virtual bool encode(const int16_t* frames, size_t count, std::string& error) = 0;
    // Completes the stream and its headers with what was encoded (also after a stop, so a kept part
    // states its true length); the caller finishes the file. False with the reason.
    virtual bool finish(std::string& error) = 0;
};

// "<path>: cannot write: <reason>" for a file that refused bytes.
std::string writeFailure(const OutputFile& file);

// An encoder writing into `file` (open and empty). Throws std::runtime_error when the settings or the
// format are refused (the callers check them first: a broken invariant).
std::unique_ptr<TrackEncoder> makeTrackEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file);

} // namespace vlr
