// A WAV file of 44100 Hz 16-bit stereo PCM: the 44-byte header first, its sizes made true at the end.
#pragma once

#include <cstdint>

namespace morrel {

class ThrowingOutputFile;

class WavWriter {
public:
    // Writes a header for no audio yet.
    explicit WavWriter(ThrowingOutputFile& out);
    // Throws when the audio outgrows what a WAV header can count (4 GiB).
    void append(const void* data, uint64_t bytes);
    // Rewrites the header with the sizes of the audio appended.
    void finish();

private:
    ThrowingOutputFile& out_;
    uint64_t dataBytes_ = 0;
};

} // namespace morrel
