// The PulseAudio backend (also serves PipeWire's PulseAudio server): one playback stream on a
// threaded main loop. A buffer counts as played once the server holds all of its bytes; the
// server's own buffer is kept short, so the done reports follow the sound closely.
#pragma once

#include "basic_device.h"

#include <pulse/pulseaudio.h>

namespace audio {

class NullDevice;

class PulseDevice final : public BasicDevice {
public:
    // kOk and the device when a server answered and accepted the stream.
    static uint32_t open(
        std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance);
    ~PulseDevice() override;

    uint32_t write(WaveHeader& header) override;
    uint32_t reset() override;

private:
    PulseDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance);
    bool connect();
    bool waitFor(bool (*ready)(PulseDevice&));

    uint32_t onQueued() override;
    void onReset() override { }
    void afterReset() override;
    uint32_t onVolume(uint32_t value) override;
    void lockOuter() override { pa_threaded_mainloop_lock(loop_); }
    void unlockOuter() override { pa_threaded_mainloop_unlock(loop_); }

    // With the loop's lock and mutex_ held: hands queued bytes to the server as far as it takes them.
    void feed();
    // With mutex_ held. The server went away: what is queued counts as played, and later buffers go to a null
    // device, so the writer keeps its pace.
    void lose(const char* why);

    static void contextChanged(pa_context* context, void* self);
    static void streamChanged(pa_stream* stream, void* self);
    static void writable(pa_stream* stream, size_t bytes, void* self);
    static void timedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void operationDone(pa_stream*, int, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool timedOut_ = false;
    bool ready_ = false; // connected; set and read under the loop's lock
    bool lost_ = false;
    std::unique_ptr<NullDevice> fallback_;
};

} // namespace audio
