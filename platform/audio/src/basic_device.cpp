/*
 * Implements what all backends share: a first-in, first-out chain of caller-owned WaveHeaders
 * linked through their next fields, the prepared, in-queue and done flags, and the stored volume.
 * write, reset and setVolume take the backend's outer lock before mutex_, and backends keep that
 * order. Hooks run inside mutex_, except afterReset, which runs inside the outer lock only. In
 * this code buffers leave the queue only through completeFront, which clears the in-queue flag,
 * sets done and calls the done procedure.
 */
#include "basic_device.h"

namespace audio {

BasicDevice::BasicDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance)
    : format_(format)
    , proc_(proc)
    , instance_(instance)
{ }

uint32_t BasicDevice::prepare(WaveHeader& header)
{
    // Rejects a null or empty buffer before locking; preparing twice just sets the flag again.
    if (!header.data || header.bufferLength == 0)
        return kInvalidParam;
    std::lock_guard lock(mutex_);
    header.flags |= kHeaderPrepared;
    return kOk;
}

uint32_t BasicDevice::unprepare(WaveHeader& header)
{
    std::lock_guard lock(mutex_);
    // A queued buffer is still linked into the chain, so it cannot be unprepared.
    if (header.flags & kHeaderInQueue)
        return kStillPlaying;
    header.flags &= ~kHeaderPrepared;
    return kOk;
}

uint32_t BasicDevice::write(WaveHeader& header)
{
    lockOuter();
    uint32_t result = kOk;
    {
        std::lock_guard lock(mutex_);
        if (!(header.flags & kHeaderPrepared))
            result = kUnprepared;
        else if (header.flags & kHeaderInQueue)
            result = kStillPlaying;
        else {
            // Clears done from an earlier round, marks it queued, and cuts any stale link before
            // it joins the chain.
            header.flags = (header.flags & ~kHeaderDone) | kHeaderInQueue;
            header.next = nullptr;
            // Appending at the tail keeps queue order, which is the order done reports go out.
            if (tail_)
                tail_->next = &header;
            else
                head_ = &header;
            tail_ = &header;
            // The header is already linked, so the hook can find it at the front or behind others.
            result = onQueued();
        }
    }
    unlockOuter();
    return result;
}

uint32_t BasicDevice::reset()
{
    lockOuter();
    {
        std::lock_guard lock(mutex_);
        // The backend stops its playback before completeAll hands the buffers back; afterReset
        // then runs with mutex_ released.
        onReset();
        completeAll();
    }
    afterReset();
    unlockOuter();
    return kOk;
}

uint32_t BasicDevice::getVolume(uint32_t& value)
{
    std::lock_guard lock(mutex_);
    value = volume_;
    return kOk;
}

uint32_t BasicDevice::setVolume(uint32_t value)
{
    lockOuter();
    uint32_t result = kOk;
    {
        std::lock_guard lock(mutex_);
        // Stored only when the backend accepts it, so getVolume returns the last accepted value
        // (initially 0xFFFFFFFF, both channels full).
        result = onVolume(value);
        if (result == kOk)
            volume_ = value;
    }
    unlockOuter();
    return result;
}

void BasicDevice::sendOpened()
{
    if (proc_)
        proc_(this, kOpened, instance_, 0, 0);
}

void BasicDevice::sendClosed()
{
    if (proc_)
        proc_(this, kClosed, instance_, 0, 0);
}

void BasicDevice::completeFront()
{
    WaveHeader* header = head_;
    if (!header)
        return;
    head_ = header->next;
    if (!head_)
        tail_ = nullptr;
    header->next = nullptr;
    header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    // frontOffset_ counts bytes of the front buffer, so it restarts at zero for the next one.
    frontOffset_ = 0;
    if (proc_)
        proc_(this, kDone, instance_, reinterpret_cast<uintptr_t>(header), 0);
}

void BasicDevice::completeAll()
{
    while (head_)
        completeFront();
}

bool formatSupported(const PcmFormat& format)
{
    const unsigned bits = format.bitsPerSample;
    if (format.formatTag != 1 || format.channels < 1 || format.channels > 8)
        return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (format.samplesPerSec < 1000 || format.samplesPerSec > 192000)
        return false;
    // For example, stereo 16-bit needs blockAlign 2 * 16 / 8 = 4 and avgBytesPerSec 44100 * 4 =
    // 176400, the PcmFormat defaults.
    if (format.blockAlign != format.channels * bits / 8)
        return false;
    return format.avgBytesPerSec == format.samplesPerSec * format.blockAlign;
}

} // namespace audio
