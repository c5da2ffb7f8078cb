// The Windows backend: the system's wave output (waveOut) on the default device. Each queued buffer is
// handed to the system as it comes; a worker reports buffers done in order as the system returns them.
#pragma once

#include "basic_device.h"

#include <deque>
#include <memory>
#include <thread>

namespace audio {

class WaveOutDevice final : public BasicDevice {
public:
    // kOk and the device when the system's default output took the format.
    static uint32_t open(
        std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance);
    ~WaveOutDevice() override;

private:
    struct Slot;
    WaveOutDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance);

    uint32_t onQueued() override;
    void onReset() override;
    uint32_t onVolume(uint32_t value) override;
    // With mutex_ held: takes every buffer back from the system.
    void takeAllBack();
    void run();

    void* output_ = nullptr; // the system's HWAVEOUT
    void* event_ = nullptr; // signalled by the system whenever a buffer is done
    std::deque<std::unique_ptr<Slot>> slots_; // what the system holds, oldest first
    bool closing_ = false;
    std::thread worker_;
};

} // namespace audio
