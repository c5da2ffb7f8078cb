/*
 * Paces buffers by the clock. A worker thread waits on wake_ for the front buffer's playing time,
 * derived from the byte rate, then reports it done. playedUntil_ puts buffers back to back.
 * resets_ and closing_ let a reset or the destructor cut a wait short. The destructor flushes the
 * queue under mutex_ before joining the worker.
 */
#include "null_device.h"

namespace audio {

NullDevice::NullDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance, bool announce)
    : BasicDevice(format, proc, instance)
    , playedUntil_(Clock::now())
    , announce_(announce)
{
    worker_ = std::thread([this] { run(); });
    if (announce_)
        sendOpened();
}

NullDevice::~NullDevice()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        completeAll();
    }
    wake_.notify_all();
    worker_.join();
    if (announce_)
        sendClosed();
}

uint32_t NullDevice::onQueued()
{
    wake_.notify_all();
    return kOk;
}

void NullDevice::onReset()
{
    ++resets_;
    playedUntil_ = Clock::now();
    wake_.notify_all();
}

void NullDevice::run()
{
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (queueEmpty()) {
            wake_.wait(lock);
            continue;
        }
        // The buffer starts playing when the one before it ends, or now after a pause.
        const auto bytes = static_cast<int64_t>(front()->bufferLength);
        // For example, 17640 bytes at 176400 bytes per second: 17640 * 1e9 / 176400 = 100,000,000
        // ns, or 100 ms.
        const auto duration = std::chrono::nanoseconds(bytes * 1'000'000'000 / format_.avgBytesPerSec);
        const auto start = std::max(playedUntil_, Clock::now());
        const auto end = start + duration;
        const uint64_t resets = resets_;
        const WaveHeader* playing = front();
        // A wake for a newly queued buffer just waits again until end; a reset bumps resets_ and
        // ends the wait.
        while (!closing_ && resets == resets_ && Clock::now() < end)
            wake_.wait_until(lock, end);
        // After a reset or a changed front, the loop starts over and times the new front from now.
        if (closing_ || resets != resets_ || front() != playing)
            continue;
        playedUntil_ = end;
        completeFront();
    }
}

} // namespace audio
