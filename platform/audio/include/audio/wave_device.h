// Wave output devices: the small set of operations the player's output stream relies on.
//
// A device is opened for one PCM format and hands every queued buffer back through its done
// procedure, exactly once and in queue order: when the buffer has been played, or at once when a
// reset flushes it. Buffers are prepared once, queued any number of times, unprepared before close.
//
// Results are numbered like the Windows wave output's, so a result means the same on every platform.
#pragma once

#include <cstdint>
#include <memory>

namespace audio {

enum Result : uint32_t {
    kOk = 0,
    kError = 1,
    kInvalidHandle = 5,
    kNoMemory = 7,
    kInvalidParam = 11,
    kBadFormat = 32,
    kStillPlaying = 33,
    kUnprepared = 34,
};

// Messages sent to the done procedure.
enum Message : uint32_t {
    kOpened = 0x3BB,
    kClosed = 0x3BC,
    kDone = 0x3BD, // param1 is the WaveHeader*
};

enum HeaderFlag : uint32_t {
    kHeaderDone = 0x01,
    kHeaderPrepared = 0x02,
    kHeaderInQueue = 0x10,
};

struct PcmFormat {
    uint16_t formatTag = 1; // 1 = PCM, the only kind supported
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

// One buffer as the device sees it. The owner sets data and bufferLength; the device owns flags
// and next while the buffer is queued.
struct WaveHeader {
    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uintptr_t user = 0;
    uint32_t flags = 0;
    uint32_t loops = 0;
    WaveHeader* next = nullptr;
    uintptr_t reserved = 0;
};

class WaveDevice;

// Called on a thread of the device's (kDone also on the thread that resets). It must not block and
// must not call back into the device.
using DoneProc
    = void (*)(WaveDevice* device, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);

class WaveDevice {
public:
    virtual ~WaveDevice() = default;

    virtual uint32_t prepare(WaveHeader& header) = 0;
    // kStillPlaying while the buffer is queued.
    virtual uint32_t unprepare(WaveHeader& header) = 0;
    // Queues a prepared buffer behind the others; bufferLength bytes from data are played.
    virtual uint32_t write(WaveHeader& header) = 0;
    // Stops at once; every queued buffer is reported done before this returns.
    virtual uint32_t reset() = 0;
    // Left level in the low word, right level in the high word, 0..0xFFFF each.
    virtual uint32_t getVolume(uint32_t& value) = 0;
    virtual uint32_t setVolume(uint32_t value) = 0;
};

// Opens the system's default output. VELLORA_AUDIO chooses the backend: "pulse", "null" (plays
// nothing at real-time pace) or "test" (driven by tests, see test_backend.h); unset or empty means
// PulseAudio when a server answers, else null. kOk and the device, or an error and null.
uint32_t openWaveDevice(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance);

} // namespace audio
