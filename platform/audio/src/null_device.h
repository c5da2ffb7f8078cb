// A device that plays nothing but takes each buffer's playing time to report it done, so a
// machine without sound still plays at the right pace and a writer never waits for ever.
#pragma once

#include "basic_device.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace audio {

class NullDevice final : public BasicDevice {
public:
    // announce: send the open and close messages (not when standing in for a lost device).
    NullDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance, bool announce = true);
    ~NullDevice() override;

private:
    uint32_t onQueued() override;
    void onReset() override;
    void run();

    using Clock = std::chrono::steady_clock;
    std::condition_variable wake_;
    Clock::time_point playedUntil_; // when the sound handed over so far has been played
    uint64_t resets_ = 0;
    bool closing_ = false;
    const bool announce_;
    std::thread worker_;
};

} // namespace audio
