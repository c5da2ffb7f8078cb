// The platform's own sound output behind the backend choice: PulseAudio on Linux, waveOut on Windows.
#pragma once

#include "audio/wave_device.h"

namespace audio {

struct SystemOutput {
    const char* choice; // its VELLORA_AUDIO value
    const char* unavailable; // what went wrong when it was asked for by name and did not open
};
const SystemOutput& systemOutput();

uint32_t openSystemDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance);

} // namespace audio
