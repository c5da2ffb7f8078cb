/*
 * Runs one LAME stream configured once in the constructor, constant bit rate or a VBR preset,
 * throwing when LAME rejects the settings. Every encode, flush and infoTag call writes into the
 * single buffer_, grown to LAME's worst-case output for the call, and returns a span over it, so
 * each call overwrites the last result. Float input is cleaned in place before encoding.
 */
#include "mp3_encoder.h"

#include "sample_sanitiser.h"

#include <lame/lame.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace morrel {

namespace {
// LAME's own bound for one encode call: 1.25 x samples + 7200 bytes.
size_t outputBound(int frames)
{
    // Example: 1152 frames give 1440 + 7200 = 8640 bytes.
    return static_cast<size_t>(frames) * 5 / 4 + 7200;
}
} // namespace

Mp3Encoder::Mp3Encoder(int channels, int sampleRate, int kbps)
    : channels_(channels)
{
    start(sampleRate, kbps, nullptr);
}

Mp3Encoder::Mp3Encoder(int channels, int sampleRate, Vbr vbr)
    : channels_(channels)
{
    // The kbps of 0 is unused on the VBR path.
    start(sampleRate, 0, &vbr);
}

void Mp3Encoder::start(int sampleRate, int kbps, const Vbr* vbr)
{
    // LAME's first stream in a process fills shared tables; streams opened on several threads at once
    // must not race for them.
    static std::mutex startMutex;
    // The lock lasts to the end of start, covering lame_init_params too.
    std::lock_guard lock(startMutex);
    owner_.reset(lame_init());
    // If start throws after this, owner_ is an already constructed member, so lame_close still
    // runs.
    lame_ = owner_.get();
    if (!lame_)
        throw std::runtime_error("the MP3 encoder could not start");
    lame_set_num_channels(lame_, channels_);
    lame_set_in_samplerate(lame_, sampleRate);
    if (vbr) {
        // As LAME's own -V: its default VBR method, the mode left for LAME to choose.
        lame_set_VBR(lame_, vbr_default);
        lame_set_VBR_quality(lame_, static_cast<float>(vbr->quality));
        // Only mono is forced; for two channels LAME picks the mode.
        if (channels_ == 1)
            lame_set_mode(lame_, MONO);
    } else {
        lame_set_VBR(lame_, vbr_off);
        lame_set_brate(lame_, kbps);
        lame_set_mode(lame_, channels_ == 2 ? JOINT_STEREO : MONO);
    }
    // The same quality setting as a rip to MP3, so that both make the same sound.
    lame_set_quality(lame_, 2);
    lame_set_original(lame_, 1);
    lame_set_bWriteVbrTag(lame_, 1);
    lame_set_write_id3tag_automatic(lame_, 0);
    if (lame_init_params(lame_) < 0)
        throw std::runtime_error("the MP3 encoder refused " + std::to_string(channels_) + " channels at "
            + std::to_string(sampleRate) + " Hz and "
            + (vbr ? "preset V" + std::to_string(vbr->quality) : std::to_string(kbps) + " kbit/s"));
}

void Mp3Encoder::Close::operator()(lame_global_struct* lame) const
{
    lame_close(lame);
}

void Mp3Encoder::reserve(int frames)
{
    // Only grows; reserve(0) still leaves at least 7200 bytes for flush and the Info tag.
    const size_t bound = outputBound(frames);
    if (buffer_.size() < bound)
        buffer_.resize(bound);
}

std::span<const unsigned char> Mp3Encoder::encode(const short* frames, int count)
{
    reserve(count);
    const int size = static_cast<int>(buffer_.size());
    const int bytes = channels_ == 2
        ? lame_encode_buffer_interleaved(lame_, const_cast<short*>(frames), count, buffer_.data(), size)
        : lame_encode_buffer(lame_, frames, frames, count, buffer_.data(), size);
    return result(bytes, "encoding");
}

std::span<const unsigned char> Mp3Encoder::encode(float* frames, int count)
{
    // Cleaned before encoding: count times channels samples, changed in the caller's array.
    sanitiseSamples(frames, static_cast<size_t>(count) * channels_);
    reserve(count);
    const int size = static_cast<int>(buffer_.size());
    const int bytes = channels_ == 2
        ? lame_encode_buffer_interleaved_ieee_float(lame_, frames, count, buffer_.data(), size)
        : lame_encode_buffer_ieee_float(lame_, frames, frames, count, buffer_.data(), size);
    return result(bytes, "encoding");
}

std::span<const unsigned char> Mp3Encoder::flush()
{
    reserve(0);
    return result(lame_encode_flush(lame_, buffer_.data(), static_cast<int>(buffer_.size())), "flushing");
}

std::span<const unsigned char> Mp3Encoder::infoTag()
{
    reserve(0);
    const size_t bytes = lame_get_lametag_frame(lame_, buffer_.data(), buffer_.size());
    // A size larger than the buffer means the tag was not written into it.
    if (bytes > buffer_.size())
        throw std::runtime_error("the MP3 encoder's Info tag does not fit its buffer");
    return { buffer_.data(), bytes };
}

std::span<const unsigned char> Mp3Encoder::result(int bytes, const char* what)
{
    // LAME's negative error codes become an exception naming the step and code.
    if (bytes < 0)
        throw std::runtime_error(
            std::string("the MP3 encoder failed while ") + what + " (" + std::to_string(bytes) + ")");
    return { buffer_.data(), static_cast<size_t>(bytes) };
}

} // namespace morrel
