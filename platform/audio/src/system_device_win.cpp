/*
 * Makes waveOut the system output on Windows: it reports the choice name and failure text, and
 * opens every system device as a WaveOutDevice.
 */
#include "system_device.h"

#include "waveout_device.h"

namespace audio {

const SystemOutput& systemOutput()
{
    static const SystemOutput waveOut { "waveout", "the wave output did not open" };
    return waveOut;
}

uint32_t openSystemDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance)
{
    return WaveOutDevice::open(device, format, proc, instance);
}

} // namespace audio
