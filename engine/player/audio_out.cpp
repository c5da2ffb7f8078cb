/*
 * Builds the player's output as a WaveOutStream in audio-CD format, and turns one volume level
 * into the device's packed left/right value.
 */
#include "player/audio_out.h"

namespace vlr {
namespace {

audio::PcmFormat cdAudioFormat()
{
    audio::PcmFormat format;
    format.formatTag = 1;
    format.channels = 2;
    format.samplesPerSec = 44100;
    // 44100 frames per second times the 4-byte block (2 channels of 2 bytes) gives 176400.
    format.avgBytesPerSec = 176400;
    format.blockAlign = 4;
    format.bitsPerSample = 16;
    format.extraSize = 0;
    return format;
}

} // namespace

AudioOut::AudioOut()
    : stream(std::make_unique<WaveOutStream>(cdAudioFormat(), kBufferCount, kBufferBytes))
{ }

int AudioOut::GetVolume()
{
    return stream->GetVolume() & 0xFFFF;
}

int AudioOut::SetVolume(int volume)
{
    const uint32_t level = static_cast<uint32_t>(volume) & 0xFFFFu;
    // The same 16-bit level goes into both words, e.g. 0x8000 becomes 0x80008000.
    return stream->SetVolume(level | level << 16);
}

} // namespace vlr
