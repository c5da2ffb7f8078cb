/*
 * Manages one device buffer. Init allocates the block and prepares it on the device. Fill copies
 * bytes in until the block is full, queues it, keeps the device's answer and starts over at zero.
 * The destructor unprepares the block.
 */
#include "player/wave_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vlr {

int WaveBuffer::Init(audio::WaveDevice* dev, int bytes)
{
    device = dev;
    filled = 0;
    if (bytes <= 0)
        return 0;
    // The nothrow allocation returns null on failure, so Init returns 0 and Fill later passes
    // nothing through.
    block_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!block_)
        return 0;
    header = {};
    header.data = block_.get();
    header.bufferLength = static_cast<uint32_t>(bytes);
    if (device)
        device->prepare(header);
    return 1;
}

WaveBuffer::~WaveBuffer()
{
    if (block_ && device)
        device->unprepare(header);
}

int WaveBuffer::Fill(const uint8_t* src, int length, int& taken)
{
    const int room = static_cast<int>(header.bufferLength) - filled;
    // n is clamped to 0..room; with room 100 and length 300, 100 bytes are taken.
    const int n = std::max(0, std::min(room, length));
    taken = n;
    if (!block_)
        return 0; // nothing goes through a missing block
    std::memcpy(block_.get() + filled, src, static_cast<size_t>(n));
    filled += n;
    if (filled != static_cast<int>(header.bufferLength))
        return 0;
    filled = 0;
    // Without a device the full buffer counts as sent, but the result is kInvalidHandle rather
    // than kOk.
    queueResult_ = device ? device->write(header) : static_cast<uint32_t>(audio::kInvalidHandle);
    return 1;
}

} // namespace vlr
