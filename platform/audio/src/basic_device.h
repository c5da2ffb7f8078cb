// What every backend shares: buffer preparation, the queue of buffers in order, done reports
// exactly once per queued buffer, the stored volume value and the open/close messages.
#pragma once

#include "audio/wave_device.h"

#include <mutex>

namespace audio {

class BasicDevice : public WaveDevice {
public:
    BasicDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance);
    BasicDevice(const BasicDevice&) = delete;
    BasicDevice& operator=(const BasicDevice&) = delete;

    uint32_t prepare(WaveHeader& header) override;
    uint32_t unprepare(WaveHeader& header) override;
    uint32_t write(WaveHeader& header) override;
    uint32_t reset() override;
    uint32_t getVolume(uint32_t& value) override;
    uint32_t setVolume(uint32_t value) override;

protected:
    // Backend hooks, called with mutex_ held.
    virtual uint32_t onQueued() = 0; // a buffer joined the queue
    virtual void onReset() = 0; // the queue is about to be flushed
    // Called by reset after the flush, with the outer lock held but not mutex_.
    virtual void afterReset() { }
    virtual uint32_t onVolume(uint32_t /*value*/) { return kOk; }

    // Backends that take a lock of their own before mutex_ (PulseAudio's) override these.
    virtual void lockOuter() { }
    virtual void unlockOuter() { }

    // Sends kOpened; a backend calls it once it is ready, and sendClosed from its destructor
    // after the last done report.
    void sendOpened();
    void sendClosed();

    // Queue access, with mutex_ held.
    WaveHeader* front() const { return head_; }
    bool queueEmpty() const { return head_ == nullptr; }
    // Reports the oldest queued buffer done and takes it off the queue.
    void completeFront();
    void completeAll();

    DoneProc doneProc() const { return proc_; }
    uintptr_t doneInstance() const { return instance_; }

    const PcmFormat format_;
    std::mutex mutex_;
    uint32_t frontOffset_ = 0; // bytes of the oldest buffer already handed on (backend's use)

private:
    DoneProc proc_;
    uintptr_t instance_;
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    uint32_t volume_ = 0xFFFFFFFFu;
};

// True when the format is one the backends can play (PCM, 1-8 channels, 8/16/24/32 bits,
// block align and byte rate consistent).
bool formatSupported(const PcmFormat& format);

} // namespace audio
