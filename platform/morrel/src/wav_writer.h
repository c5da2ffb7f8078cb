// A WAV file of 44100 Hz 16-bit stereo PCM: the 44-byte header first, its sizes made true at the end.
#pragma once

#include "common/output_file.h"

#include <cstdint>

namespace morrel {

class WavWriter {
public:
    // Writes a header for no audio yet.
    explicit WavWriter(vlr::OutputFile& out);
    // Throws when the audio outgrows what a WAV header can count (4 GiB).
    void append(const void* data, uint64_t bytes);
    // Rewrites the header with the sizes of the audio appended.
    void finish();

private:
    vlr::OutputFile& out_;
    uint64_t dataBytes_ = 0;
};

} // namespace morrel
