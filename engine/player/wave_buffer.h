// One slot of the wave output ring: a device buffer prepared once and refilled for the life of
// the stream.
#pragma once

#include "audio/wave_device.h"

#include <cstdint>
#include <memory>

namespace vlr {

class WaveBuffer {
public:
    WaveBuffer() = default;
    ~WaveBuffer(); // release: unprepare and free the data block
    WaveBuffer(const WaveBuffer&) = delete;
    WaveBuffer& operator=(const WaveBuffer&) = delete;

    // 1 when the data block of `bytes` bytes was allocated and prepared on the device, else 0.
    int Init(audio::WaveDevice* device, int bytes);
    // Copies as much of src as fits; 1 when that filled the buffer and it was queued, else 0.
    int Fill(const uint8_t* src, int length, int& taken);

    // The device's answer to the last queue request (kOk when none was made).
    uint32_t queueResult() const { return queueResult_; }

    audio::WaveHeader header;
    audio::WaveDevice* device = nullptr;
    int32_t filled = 0;

private:
    std::unique_ptr<uint8_t[]> block_;
    uint32_t queueResult_ = audio::kOk;
};

} // namespace vlr
