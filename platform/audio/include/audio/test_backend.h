// The test backend (VELLORA_AUDIO=test): a sound card stand-in that the tests drive. It plays
// nothing; a queued buffer stays queued until the test reports it played (or a reset flushes it),
// and every buffer's bytes are kept so the tests can check what would have been heard.
//
// The functions act on the most recently opened test device that is still open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::testbackend {

// Makes the next opens fail (kError) while set.
void setFailOpen(bool fail);
// While set, each buffer is reported played the moment it is queued (no pacing at all).
void setAutoPlay(bool autoPlay);

bool deviceOpen();
// Test devices opened since the process started.
int openCount();

// Buffers queued and not yet reported played or flushed.
std::size_t queued();
// Waits until at least count buffers are queued; false on timeout.
bool waitQueued(std::size_t count, std::chrono::milliseconds timeout);
// Reports the oldest queued buffer played; false when none is queued.
bool playNext();

// The bytes of every buffer reported played, in order (flushed ones are not heard).
std::vector<uint8_t> heard();
// Buffers flushed by resets so far, and resets so far.
std::size_t flushedBuffers();
int resets();

// The device's raw volume value; setRawVolume changes it as another program would.
uint32_t rawVolume();
void setRawVolume(uint32_t value);

} // namespace audio::testbackend
