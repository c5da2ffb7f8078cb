/*
 * Plays through one PulseAudio playback stream run by a threaded main loop. open builds the
 * device, and connect waits up to three seconds for the context, then the stream, to become ready;
 * only then is kOpened sent. feed hands queued bytes to the server. It runs when a buffer is
 * queued and from the server's write callback, and a buffer is reported done once all its whole
 * frames are written. If the context or stream fails after connecting, lose reports everything
 * queued done, and later writes and resets go to a silent NullDevice. The loop's lock is always
 * taken before mutex_.
 */
#include "pulse_device.h"

#include "null_device.h"

#include <algorithm>
#include <cstdio>

namespace audio {
namespace {

// The timer set with this sets timedOut_, which makes waitFor give up.
constexpr pa_usec_t kConnectTimeout = 3 * PA_USEC_PER_SEC;
// The server-side buffer: short enough that done reports follow the sound, long enough to
// ride out a busy machine.
constexpr pa_usec_t kServerBuffer = 200 * PA_USEC_PER_MSEC;

// 8-bit samples map to unsigned, wider ones to signed little-endian.
bool sampleSpec(const PcmFormat& format, pa_sample_spec& spec)
{
    switch (format.bitsPerSample) {
    case 8:
        spec.format = PA_SAMPLE_U8;
        break;
    case 16:
        spec.format = PA_SAMPLE_S16LE;
        break;
    case 24:
        spec.format = PA_SAMPLE_S24LE;
        break;
    case 32:
        spec.format = PA_SAMPLE_S32LE;
        break;
    default:
        return false;
    }
    spec.rate = format.samplesPerSec;
    spec.channels = static_cast<uint8_t>(format.channels);
    // PulseAudio's own check rejects rate or channel values it cannot take.
    return pa_sample_spec_valid(&spec) != 0;
}

// Callers never wait on these operations, so the reference is dropped at once; a null from a
// failed request is tolerated.
void dropOperation(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

uint32_t PulseDevice::open(
    std::unique_ptr<WaveDevice>& device, const PcmFormat& format, DoneProc proc, uintptr_t instance)
{
    device.reset();
    if (!formatSupported(format))
        return kBadFormat;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<PulseDevice> pulse(new PulseDevice(format, proc, instance));
    // On failure the half-built device is destroyed here; ready_ is still false, so no kClosed
    // goes out.
    if (!pulse->loop_ || !pulse->connect())
        return kError;
    pulse->sendOpened();
    device = std::move(pulse);
    return kOk;
}

PulseDevice::PulseDevice(const PcmFormat& format, DoneProc proc, uintptr_t instance)
    : BasicDevice(format, proc, instance)
    , loop_(pa_threaded_mainloop_new())
{ }

PulseDevice::~PulseDevice()
{
    if (loop_) {
        // Loop lock before mutex_, the same order as write and reset; queued buffers are reported
        // done before the stream goes.
        pa_threaded_mainloop_lock(loop_);
        {
            std::lock_guard lock(mutex_);
            completeAll();
        }
        if (stream_) {
            // Callbacks are cleared first so none reaches this object while it is torn down.
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        // The loop is stopped only after it is unlocked, as PulseAudio requires.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    fallback_.reset();
    // kClosed only when connect succeeded, matching the kOpened sent by open; the fallback was
    // created with announce false, so it sends neither message.
    if (ready_)
        sendClosed();
}

bool PulseDevice::connect()
{
    pa_sample_spec spec {};
    if (!sampleSpec(format_, spec))
        return false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    context_ = pa_context_new(api, "Vellora");
    if (!context_)
        return false;
    pa_context_set_state_callback(context_, contextChanged, this);
    // No autospawn: with no server running the null device takes over instead.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(loop_) < 0)
        return false;

    // State callbacks signal the loop to wake waitFor; pa_threaded_mainloop_wait releases this
    // lock while waiting.
    pa_threaded_mainloop_lock(loop_);
    pa_time_event* timer
        = pa_context_rttime_new(context_, pa_rtclock_now() + kConnectTimeout, timedOut, this);
    bool ok = waitFor([](PulseDevice& d) {
        const pa_context_state_t state = pa_context_get_state(d.context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    // waitFor also returns true when the state went bad, so the state is checked again.
    ok = ok && pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ok) {
        stream_ = pa_stream_new(context_, "CD audio", &spec, nullptr);
        ok = stream_ != nullptr;
    }
    if (ok) {
        pa_stream_set_state_callback(stream_, streamChanged, this);
        pa_stream_set_write_callback(stream_, writable, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        // About 200 ms of audio, e.g. 35280 bytes at 176400 bytes per second; the -1 fields leave
        // the server's defaults.
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kServerBuffer, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        ok = pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
            == 0;
    }
    if (ok) {
        ok = waitFor([](PulseDevice& d) {
            const pa_stream_state_t state = pa_stream_get_state(d.stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        ok = ok && pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    // Freed on every path, so the timeout cannot fire after connect returns.
    if (timer)
        api->time_free(timer);
    // Set before unlocking; lose ignores failures until then, so a failing connect just returns
    // false instead of switching to the fallback.
    ready_ = ok;
    if (!ok && stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ok;
}

bool PulseDevice::waitFor(bool (*ready)(PulseDevice&))
{
    // Runs with the loop's lock held and is woken by signals from the state and timer callbacks.
    while (!ready(*this)) {
        if (timedOut_)
            return false;
        pa_threaded_mainloop_wait(loop_);
    }
    return true;
}

// The loop's lock is held only to read fallback_, which lose sets from a callback under that lock;
// once it exists, writes skip the stream.
uint32_t PulseDevice::write(WaveHeader& header)
{
    pa_threaded_mainloop_lock(loop_);
    NullDevice* fallback = fallback_.get();
    pa_threaded_mainloop_unlock(loop_);
    if (fallback)
        return fallback->write(header);
    return BasicDevice::write(header);
}

uint32_t PulseDevice::reset()
{
    // Flushes what is still queued here first, then the fallback's queue.
    BasicDevice::reset();
    pa_threaded_mainloop_lock(loop_);
    NullDevice* fallback = fallback_.get();
    pa_threaded_mainloop_unlock(loop_);
    if (fallback)
        fallback->reset();
    return kOk;
}

uint32_t PulseDevice::onQueued()
{
    // After a loss nothing is fed, so a buffer queued here is reported done at once.
    if (lost_)
        completeAll();
    else
        feed();
    return kOk;
}

void PulseDevice::afterReset()
{
    if (lost_ || !stream_)
        return;
    // Wait for the server to drop its buffer, so nothing of the old place is heard after reset.
    pa_operation* flush = pa_stream_flush(stream_, operationDone, this);
    // operationDone signals the loop when the flush ends; a loss also ends the wait.
    while (flush && pa_operation_get_state(flush) == PA_OPERATION_RUNNING && !lost_)
        pa_threaded_mainloop_wait(loop_);
    dropOperation(flush);
}

uint32_t PulseDevice::onVolume(uint32_t value)
{
    if (lost_)
        return kOk;
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = static_cast<uint8_t>(format_.channels);
    // Left level in the low word, right in the high word; further channels follow the left.
    for (unsigned c = 0; c < volume.channels; ++c) {
        // For example, 0x8000FFFF gives channel 0 level 0xFFFF (full) and channel 1 level 0x8000
        // (about half); channels from 2 on take the left's 0xFFFF.
        const uint32_t level = c == 1 ? value >> 16 : value & 0xFFFFu;
        volume.values[c] = pa_sw_volume_from_linear(level / 65535.0);
    }
    pa_operation* operation
        = pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &volume, nullptr, nullptr);
    if (!operation)
        return kError;
    dropOperation(operation);
    return kOk;
}

void PulseDevice::feed()
{
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    size_t room = pa_stream_writable_size(stream_);
    // (size_t)-1 is PulseAudio's error return here.
    if (room == static_cast<size_t>(-1))
        return;
    const size_t frame = format_.blockAlign;
    bool handedOver = false;
    while (room >= frame && !queueEmpty()) {
        WaveHeader* header = front();
        const size_t left = header->bufferLength - frontOffset_;
        size_t n = std::min(room, left);
        // Whole frames only: with room 1000, frame 4 and 998 bytes left, n = 998 - 2 = 996, and
        // the 2 bytes left then complete the buffer.
        n -= n % frame;
        if (n > 0) {
            if (pa_stream_write(stream_, header->data + frontOffset_, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                lose(pa_strerror(pa_context_errno(context_)));
                return;
            }
            frontOffset_ += static_cast<uint32_t>(n);
            room -= n;
            handedOver = true;
        }
        if (header->bufferLength - frontOffset_ < frame)
            completeFront(); // a trailing part frame cannot be played
    }
    // The server waits for a full buffer before it starts; when no more comes, start it anyway.
    if (handedOver && queueEmpty())
        dropOperation(pa_stream_trigger(stream_, nullptr, nullptr));
}

void PulseDevice::lose(const char* why)
{
    // Acts once, and only after connect succeeded.
    if (lost_ || !ready_)
        return;
    lost_ = true;
    std::fprintf(stderr, "VLR_DLL: sound server lost (%s); playing on without sound\n", why);
    // The fallback reports to the same done procedure and instance.
    fallback_ = std::make_unique<NullDevice>(format_, doneProc(), doneInstance(), false);
    completeAll();
}

void PulseDevice::contextChanged(pa_context* context, void* self)
{
    auto& d = *static_cast<PulseDevice*>(self);
    // Callbacks run on the loop thread with its lock held, so taking mutex_ here keeps the
    // loop-then-mutex order.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        std::lock_guard lock(d.mutex_);
        d.lose(pa_strerror(pa_context_errno(context)));
    }
    pa_threaded_mainloop_signal(d.loop_, 0);
}

void PulseDevice::streamChanged(pa_stream* stream, void* self)
{
    auto& d = *static_cast<PulseDevice*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state)) {
        std::lock_guard lock(d.mutex_);
        d.lose(pa_strerror(pa_context_errno(d.context_)));
    }
    pa_threaded_mainloop_signal(d.loop_, 0);
}

void PulseDevice::writable(pa_stream*, size_t, void* self)
{
    auto& d = *static_cast<PulseDevice*>(self);
    // After a loss the server's write requests are ignored.
    if (d.lost_)
        return;
    std::lock_guard lock(d.mutex_);
    d.feed();
}

void PulseDevice::timedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto& d = *static_cast<PulseDevice*>(self);
    // The signal wakes waitFor, which then sees timedOut_ and returns false.
    d.timedOut_ = true;
    pa_threaded_mainloop_signal(d.loop_, 0);
}

void PulseDevice::operationDone(pa_stream*, int, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulseDevice*>(self)->loop_, 0);
}

} // namespace audio
