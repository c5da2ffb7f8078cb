/*
 * Runs the buffer ring. The device is opened with OnWaveDone and the FreeSlots address as its
 * instance value, so each buffer the device hands back releases one count. Write takes a count
 * only when it moves to a new slot and blocks while none is free. A missing device or failed
 * allocation leaves Write dropping every byte.
 */
#include "player/wave_out_stream.h"

#include <cstdio>

namespace vlr {

WaveOutStream::WaveOutStream(const audio::PcmFormat& format, int count, int bufferBytes)
    : freeSlots(count)
    , bufferCount(count)
    , buffers(std::make_unique<WaveBuffer[]>(static_cast<size_t>(count)))
{
    const uint32_t opened
        = audio::openWaveDevice(device, format, OnWaveDone, reinterpret_cast<uintptr_t>(&freeSlots));
    if (opened != audio::kOk || !device) {
        std::fprintf(stderr, "VLR_DLL: the sound output did not open (%u); playing without sound\n", opened);
        device.reset();
    }
    bool allocated = true;
    for (int i = 0; i < count; ++i)
        allocated = buffers[i].Init(device.get(), bufferBytes) && allocated;
    if (device && !allocated) {
        // A ring with holes would stall the writer: play nothing rather than wait for ever.
        std::fprintf(stderr, "VLR_DLL: no memory for the sound buffers; playing without sound\n");
        // The old buffers are replaced while the device is still open, so they unprepare on it
        // before it goes.
        buffers = std::make_unique<WaveBuffer[]>(static_cast<size_t>(count));
        device.reset();
    }
}

WaveOutStream::~WaveOutStream()
{
    // Resetting first returns the queued buffers, so they can be unprepared.
    if (device)
        device->reset();
    buffers.reset(); // unprepares each buffer on the still open device
    device.reset();
}

void WaveOutStream::Write(const void* bytes, int length)
{
    if (length <= 0 || !device)
        return;
    const auto* src = static_cast<const uint8_t*>(bytes);
    for (;;) {
        // needSlot and current persist between calls: a partly filled buffer keeps its slot until
        // it fills.
        if (needSlot) {
            if (!freeSlots.tryAcquire()) {
                waiting = true;
                freeSlots.acquire();
                waiting = false;
            }
            needSlot = false;
        }
        WaveBuffer& buffer = buffers[current];
        int taken = 0;
        // 0 means the bytes fitted without filling the buffer, so all were taken.
        if (!buffer.Fill(src, length, taken))
            return;
        // A buffer the device refused never comes back played: give its count back here.
        if (buffer.queueResult() != audio::kOk)
            freeSlots.release();
        needSlot = true;
        // With 8 buffers, slot 7 is followed by slot 0.
        current = (current + 1) % bufferCount;
        length -= taken;
        src += taken;
        if (length == 0)
            return;
    }
}

int WaveOutStream::Reset()
{
    return static_cast<int>(device ? device->reset() : audio::kInvalidHandle);
}

int WaveOutStream::GetVolume()
{
    uint32_t value = 0;
    if (device)
        device->getVolume(value);
    return static_cast<int>(value);
}

int WaveOutStream::SetVolume(uint32_t value)
{
    return static_cast<int>(device ? device->setVolume(value) : audio::kInvalidHandle);
}

bool WaveOutStream::FreeSlots::tryAcquire()
{
    std::lock_guard lock(mutex);
    if (count == 0)
        return false;
    --count;
    return true;
}

void WaveOutStream::FreeSlots::acquire()
{
    std::unique_lock lock(mutex);
    // The count is tested and waited on under the same mutex that release takes, so a release
    // cannot slip in between the test and the sleep.
    returned.wait(lock, [&] { return count > 0; });
    --count;
}

void WaveOutStream::FreeSlots::release()
{
    std::lock_guard lock(mutex);
    ++count;
    returned.notify_one();
}

void WaveOutStream::OnWaveDone(audio::WaveDevice*, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t)
{
    // Only buffer-done messages return a slot; other device messages are ignored.
    if (message == audio::kDone)
        reinterpret_cast<FreeSlots*>(instance)->release();
}

} // namespace vlr
