/*
 * Makes PulseAudio the system output: it reports the choice name and failure text, and opens every
 * system device as a PulseDevice.
 */
#include "system_device.h"

#include "pulse_device.h"

namespace audio {

const SystemOutput& systemOutput()
{
    static const SystemOutput pulse { "pulse", "no PulseAudio server answered" };
    return pulse;
}

uint32_t openSystemDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance)
{
    return PulseDevice::open(device, format, proc, instance);
}

} // namespace audio
