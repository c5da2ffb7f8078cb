/*
 * Implements the test audio backend: each TestDevice keeps queued buffers until a test plays them,
 * recording their bytes, and the testbackend functions read or drive only the newest device still
 * open. Constructing a device registers and counts it; destroying it unregisters it and completes
 * every buffer still queued, counted as flushed. Two atomic switches, shared by all devices, make
 * opens fail or play each buffer as soon as it is queued. Queries hold the registry mutex while
 * they lock a device, so a closing device stays in place until any running query ends.
 */
#include "test_device.h"

#include "audio/test_backend.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace audio {
namespace {

// The open test devices, newest last. Lock order: this mutex, then a device's own.
std::mutex registryMutex;
// Newest last, so back() is the device every testbackend query addresses.
std::vector<TestDevice*> openDevices;
// Raised by each constructed device and never lowered when one closes.
int opened = 0;
std::atomic<bool> failOpen { false };
std::atomic<bool> autoPlay { false };

// Returns none when nothing is open; the lock is held through work, so the destructor's
// unregistering waits for it.
template<typename Result, typename Work> Result withCurrent(Result none, Work&& work)
{
    std::lock_guard lock(registryMutex);
    return openDevices.empty() ? none : work(*openDevices.back());
}

} // namespace

TestDevice::TestDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance)
    : BasicDevice(format, proc, instance)
{
    {
        std::lock_guard lock(registryMutex);
        openDevices.push_back(this);
        ++opened;
    }
    sendOpened();
}

TestDevice::~TestDevice()
{
    {
        std::lock_guard lock(registryMutex);
        // Unregistering comes first, so no query reaches the device once its buffers are being
        // completed; find cannot miss, as the constructor registered this.
        openDevices.erase(std::find(openDevices.begin(), openDevices.end(), this));
    }
    {
        std::lock_guard lock(mutex_);
        flushed_ += queued_;
        queued_ = 0;
        completeAll();
    }
    sendClosed();
}

uint32_t TestDevice::onQueued()
{
    ++queued_;
    if (autoPlay)
        playFront();
    return kOk;
}

void TestDevice::onReset()
{
    // Example: three buffers queued, one played, then a reset: flushed_ rises by 2 and queued_
    // drops to 0.
    ++resets_;
    flushed_ += queued_;
    queued_ = 0;
}

void TestDevice::playFront()
{
    const WaveHeader* header = front();
    heard_.insert(heard_.end(), header->data, header->data + header->bufferLength);
    --queued_;
    completeFront();
}

std::size_t TestDevice::queued()
{
    std::lock_guard lock(mutex_);
    return queued_;
}

bool TestDevice::playNext()
{
    std::lock_guard lock(mutex_);
    if (queueEmpty())
        return false;
    playFront();
    return true;
}

std::vector<uint8_t> TestDevice::heard()
{
    std::lock_guard lock(mutex_);
    return heard_;
}

std::size_t TestDevice::flushedBuffers()
{
    std::lock_guard lock(mutex_);
    return flushed_;
}

int TestDevice::resets()
{
    std::lock_guard lock(mutex_);
    return resets_;
}

void TestDevice::setRawVolume(uint32_t value)
{
    BasicDevice::setVolume(value);
}

uint32_t openTestDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance)
{
    device.reset();
    // A forced failure is checked before the format, so it reports kError even for a format that
    // would be refused.
    if (failOpen)
        return kError;
    if (!formatSupported(format))
        return kBadFormat;
    device = std::make_unique<TestDevice>(format, proc, instance);
    return kOk;
}

namespace testbackend {

void setFailOpen(bool fail)
{
    failOpen = fail;
}
void setAutoPlay(bool play)
{
    autoPlay = play;
}

bool deviceOpen()
{
    return withCurrent(false, [](TestDevice&) { return true; });
}

int openCount()
{
    std::lock_guard lock(registryMutex);
    return opened;
}

std::size_t queued()
{
    return withCurrent(std::size_t { 0 }, [](TestDevice& d) { return d.queued(); });
}

bool waitQueued(std::size_t count, std::chrono::milliseconds timeout)
{
    // Polling keeps the registry free while waiting, so the device may close meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each pass asks the newest device again; with none open the count is 0, so the wait runs to
    // its deadline.
    while (queued() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool playNext()
{
    return withCurrent(false, [](TestDevice& d) { return d.playNext(); });
}

std::vector<uint8_t> heard()
{
    return withCurrent(std::vector<uint8_t> {}, [](TestDevice& d) { return d.heard(); });
}

std::size_t flushedBuffers()
{
    return withCurrent(std::size_t { 0 }, [](TestDevice& d) { return d.flushedBuffers(); });
}

int resets()
{
    return withCurrent(0, [](TestDevice& d) { return d.resets(); });
}

uint32_t rawVolume()
{
    return withCurrent(0u, [](TestDevice& d) {
        uint32_t value = 0;
        d.getVolume(value);
        return value;
    });
}

void setRawVolume(uint32_t value)
{
    // The dummy int result only satisfies withCurrent; with no device open nothing is set.
    withCurrent(0, [value](TestDevice& d) {
        d.setRawVolume(value);
        return 0;
    });
}

} // namespace testbackend
} // namespace audio
