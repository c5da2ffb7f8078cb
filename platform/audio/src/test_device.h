// The test backend's device (see audio/test_backend.h).
#pragma once

#include "basic_device.h"

#include <condition_variable>
#include <vector>

namespace audio {

class TestDevice final : public BasicDevice {
public:
    TestDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance);
    ~TestDevice() override;

    std::size_t queued();
    bool waitQueued(std::size_t count, std::chrono::milliseconds timeout);
    bool playNext();
    std::vector<uint8_t> heard();
    std::size_t flushedBuffers();
    int resets();
    void setRawVolume(uint32_t value);

private:
    uint32_t onQueued() override;
    void onReset() override;
    void playFront();

    std::condition_variable changed_;
    std::size_t queued_ = 0;
    std::size_t flushed_ = 0;
    int resets_ = 0;
    std::vector<uint8_t> heard_;
};

// Opens a test device, or fails when the tests asked for that.
uint32_t openTestDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance);

} // namespace audio
