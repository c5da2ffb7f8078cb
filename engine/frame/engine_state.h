// Process-wide state of the engine: the bit-rate option and the probe drive object.
#pragma once

#include <atomic>
#include <cstdint>

namespace vlr {

// The MP3 bit rate in kbit/s, owned by the engine and registered with the option store.
int32_t& bitRateVariable();

// The bit rate as the encoder reads it when it opens a stream.
inline int32_t currentBitRate()
{
    return std::atomic_ref<int32_t>(bitRateVariable()).load(std::memory_order_relaxed);
}

// Start and stop of the engine; see exports_frame.cpp.
int32_t engineInit();
void engineExit();

} // namespace vlr
