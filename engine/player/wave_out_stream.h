// PCM bytes in blocks of any size from one producer thread, copied into a ring of device buffers;
// each buffer is queued the moment it is full, and the producer blocks while all are queued.
//
//   freeSlots: one count per buffer that is neither queued nor being filled
//   Write:  [needSlot? wait] -> Fill(current) -> full? queue, needSlot, current = next
//   device: buffer played (or flushed by Reset) -> one count back
#pragma once

#include "player/wave_buffer.h"

#include "audio/wave_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vlr {

class WaveOutStream {
public:
    WaveOutStream(const audio::PcmFormat& format, int count, int bufferBytes);
    ~WaveOutStream();
    WaveOutStream(const WaveOutStream&) = delete;
    WaveOutStream& operator=(const WaveOutStream&) = delete;

    // One writer thread at a time. Without a working device the bytes are dropped at once, so
    // a writer never waits for buffers that would never come back.
    void Write(const void* bytes, int length);
    // Stops the device and hands every queued buffer back; the buffer being filled keeps its bytes.
    int Reset();
    // The device's raw value: left level in the low word, right in the high word; 0 on failure.
    int GetVolume();
    int SetVolume(uint32_t value);

    bool deviceOpen() const { return device != nullptr; }
    // True while Write waits for a buffer to come back: a blocked writer is seen, not guessed from time.
    bool writerWaiting() const { return waiting.load(); }

private:
    // The free-buffer count. Not std::counting_semaphore: mingw-w64's libstdc++ 12 builds it on an
    // atomic wait that tests the value outside the lock its notify skips, so a buffer handed back
    // between the writer's test and its sleep was lost and the writer slept for ever.
    class FreeSlots {
    public:
        explicit FreeSlots(int count)
            : count(count)
        { }
        bool tryAcquire();
        void acquire();
        void release();

    private:
        std::mutex mutex;
        std::condition_variable returned;
        int count; // guarded by mutex
    };

    static void OnWaveDone(
        audio::WaveDevice* device, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);

    FreeSlots freeSlots;
    int32_t bufferCount;
    int32_t current = 0;
    bool needSlot = true;
    std::atomic<bool> waiting { false };
    std::unique_ptr<WaveBuffer[]> buffers;
    std::unique_ptr<audio::WaveDevice> device;
};

} // namespace vlr
