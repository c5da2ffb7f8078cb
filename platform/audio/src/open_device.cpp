// Picks the backend for the system's default output: the platform's own (system_device.h), else silence.
#include "audio/wave_device.h"

#include "null_device.h"
#include "system_device.h"
#include "test_device.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace audio {

uint32_t openWaveDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance)
{
    // Cleared first so every failing path leaves the device null.
    device.reset();
    const char* env = std::getenv("VELLORA_AUDIO");
    const std::string_view choice = env ? env : "";
    // The test backend is chosen before the format check, so unsupported formats still reach it.
    if (choice == "test")
        return openTestDevice(device, format, proc, instance);
    if (!formatSupported(format))
        return kBadFormat;
    if (choice == "null") {
        device = std::make_unique<NullDevice>(format, proc, instance);
        return kOk;
    }
    const SystemOutput& system = systemOutput();
    // An explicit choice of the system backend reports its failure instead of falling back to
    // silence.
    if (choice == system.choice) {
        const uint32_t result = openSystemDevice(device, format, proc, instance);
        if (result != kOk)
            std::fprintf(stderr, "VLR_DLL: %s (VELLORA_AUDIO=%s)\n", system.unavailable, system.choice);
        return result;
    }
    if (!choice.empty())
        std::fprintf(stderr, "VLR_DLL: unknown VELLORA_AUDIO \"%s\" (%s, null or test); using the default\n",
            env, system.choice);
    // Unset, empty or unknown choice: the system backend first, else a NullDevice, so this path
    // always returns kOk.
    if (openSystemDevice(device, format, proc, instance) == kOk)
        return kOk;
    device = std::make_unique<NullDevice>(format, proc, instance);
    return kOk;
}

} // namespace audio
