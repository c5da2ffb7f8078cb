/*
 * Plays through the Windows waveOut API on the default mapper. open creates an event for waveOut's
 * callbacks and starts a worker; each queued WaveHeader gets a Slot with a prepared WAVEHDR
 * written to the system at once. The worker wakes on the event or every 200 ms and, under mutex_,
 * completes slots from the front while the system marks them done. Reset and close reclaim every
 * slot through waveOutReset; the destructor then stops and joins the worker.
 */
#include "waveout_device.h"

#include <windows.h>

#include <mmsystem.h>

namespace audio {

struct WaveOutDevice::Slot {
    WaveHeader* owner = nullptr;
    WAVEHDR header {};
};

WaveOutDevice::WaveOutDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance)
    : BasicDevice(format, proc, instance)
{ }

uint32_t WaveOutDevice::open(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance)
{
    std::unique_ptr<WaveOutDevice> self(new WaveOutDevice(format, proc, instance));
    // Auto-reset and unsignalled at first; on any early return below, self's destructor closes it,
    // and with output_ still null skips the reset, close and closed notice.
    self->event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!self->event_)
        return kNoMemory;
    WAVEFORMATEX wave {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.samplesPerSec;
    wave.nAvgBytesPerSec = format.avgBytesPerSec;
    wave.nBlockAlign = format.blockAlign;
    wave.wBitsPerSample = format.bitsPerSample;
    HWAVEOUT output = nullptr;
    const MMRESULT result = waveOutOpen(
        &output, WAVE_MAPPER, &wave, reinterpret_cast<DWORD_PTR>(self->event_), 0, CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR)
        return result == WAVERR_BADFORMAT ? kBadFormat : kError;
    // Set before the worker starts, because run reads output_ once on entry.
    self->output_ = output;
    self->worker_ = std::thread([device = self.get()] { device->run(); });
    self->sendOpened();
    device = std::move(self);
    return kOk;
}

WaveOutDevice::~WaveOutDevice()
{
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_, so the worker returns at its next check instead of completing buffers
        // the destructor is handing back itself.
        closing_ = true;
        if (output_)
            takeAllBack();
        completeAll();
    }
    if (worker_.joinable()) {
        // Wakes the worker at once instead of after up to 200 ms.
        SetEvent(event_);
        worker_.join();
    }
    if (output_) {
        waveOutClose(static_cast<HWAVEOUT>(output_));
        sendClosed();
    }
    if (event_)
        CloseHandle(event_);
}

uint32_t WaveOutDevice::onQueued()
{
    // The buffer just queued is the last one.
    WaveHeader* newest = front();
    while (newest->next)
        newest = newest->next;
    auto slot = std::make_unique<Slot>();
    slot->owner = newest;
    slot->header.lpData = reinterpret_cast<LPSTR>(newest->data);
    slot->header.dwBufferLength = newest->bufferLength;
    const auto output = static_cast<HWAVEOUT>(output_);
    if (waveOutPrepareHeader(output, &slot->header, sizeof slot->header) != MMSYSERR_NOERROR)
        return kNoMemory;
    // A failed write is unprepared again; either failure drops the slot, so slots_ only holds
    // buffers the system accepted, in write order.
    if (waveOutWrite(output, &slot->header, sizeof slot->header) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(output, &slot->header, sizeof slot->header);
        return kError;
    }
    slots_.push_back(std::move(slot));
    return kOk;
}

void WaveOutDevice::onReset()
{
    takeAllBack();
}

uint32_t WaveOutDevice::onVolume(uint32_t value)
{
    return waveOutSetVolume(static_cast<HWAVEOUT>(output_), value) == MMSYSERR_NOERROR ? kOk : kError;
}

void WaveOutDevice::takeAllBack()
{
    // Reset marks every buffer done at once; the event callback never calls into us, so mutex_ may be held.
    const auto output = static_cast<HWAVEOUT>(output_);
    waveOutReset(output);
    for (auto& slot : slots_)
        waveOutUnprepareHeader(output, &slot->header, sizeof slot->header);
    slots_.clear();
}

void WaveOutDevice::run()
{
    const auto output = static_cast<HWAVEOUT>(output_);
    for (;;) {
        WaitForSingleObject(event_, 200);
        std::lock_guard lock(mutex_);
        if (closing_)
            return;
        // Stops at the first buffer not yet done, so completions follow queue order even if the
        // system marks a later buffer first.
        while (!slots_.empty() && (slots_.front()->header.dwFlags & WHDR_DONE)) {
            waveOutUnprepareHeader(output, &slots_.front()->header, sizeof(WAVEHDR));
            slots_.pop_front();
            completeFront();
        }
    }
}

} // namespace audio
