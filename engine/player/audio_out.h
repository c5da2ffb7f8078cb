// The player's sound output: audio-CD format (44100 Hz, 16-bit, stereo), eight buffers of
// 65536 bytes (about 2.97 s in all), one 16-bit volume level for both channels.
#pragma once

#include "player/wave_out_stream.h"

#include <memory>

namespace vlr {

class AudioOut {
public:
    static constexpr int kBufferCount = 8;
    static constexpr int kBufferBytes = 65536;

    AudioOut();

    void Write(const void* bytes, int length) { stream->Write(bytes, length); }
    int Reset() { return stream->Reset(); }
    bool writerWaiting() const { return stream->writerWaiting(); }
    // The left channel's level, 0..0xFFFF.
    int GetVolume();
    // Both channels to the low 16 bits of volume.
    int SetVolume(int volume);

private:
    std::unique_ptr<WaveOutStream> stream;
};

} // namespace vlr
