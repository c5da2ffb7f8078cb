// The MP3 encoder: constant-bit-rate LAME streams for ripped CD audio (44100 Hz, 16-bit stereo).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

struct lame_global_struct;

namespace vlr {

// One open encoding stream, owned by the rip that opened it.
struct EncoderContext {
    uint32_t samplesPerChunk = 0; // most 16-bit samples (both channels counted) one EncodeChunk takes
    uint32_t outputBufferSize = 0; // bytes; room for what one chunk or the final flush produces
    lame_global_struct* stream = nullptr;
    std::unique_ptr<uint8_t[]> output;
    bool streamClosed = false; // a stream is closed exactly once, by whoever gets there first
    uint32_t chunks = 0; // EncodeChunk calls so far
};

// True when the encoder library is usable; the first success prints its version banner on stdout, unless
// switched off before.
bool LoadLameEncoder();
void SetBannerShown(bool shown);
// A stream at the bit rate the option holds now, or null (the reason on stderr).
EncoderContext* OpenEncoder();
// Encodes count samples; out and bytes receive the encoded bytes (in the context's buffer).
// On failure the stream is closed and the reason written to stderr.
bool EncodeChunk(
    EncoderContext& context, const int16_t* samples, uint32_t count, const uint8_t** out, uint32_t* bytes);
// Flushes the last frames into out and bytes; on failure the stream is closed, as with EncodeChunk.
bool FinishEncoder(EncoderContext& context, const uint8_t** out, uint32_t* bytes);
// Closes the stream unless that happened already, and frees the context. Null is ignored.
void CloseEncoder(EncoderContext* context);
// Completes the finished file's header frame, if the stream kept one.
void WriteVbrHeader(const char* path);

struct EncoderCloser {
    void operator()(EncoderContext* context) const { CloseEncoder(context); }
};
using EncoderHandle = std::unique_ptr<EncoderContext, EncoderCloser>;

namespace testing {

// Ways for tests to reach what a real run cannot easily show. Process-wide; not for concurrent use.
struct EncoderHooks {
    bool libraryMissing = false; // LoadLameEncoder fails, as if the library were absent
    int failEncodeAt = -1; // the EncodeChunk call with this index (from 0) of each stream fails
    uint32_t samplesPerChunk = 0; // nonzero: streams report this instead of the encoder's figure
    // Sees each step: "open" (bit rate), "encode" (samples), "finish", "close-stream", "free",
    // "vbr-header".
    std::function<void(std::string_view step, uint32_t value)> trace;
};
// Installs hooks; a default EncoderHooks{} removes them.
void setEncoderHooks(EncoderHooks hooks);

} // namespace testing

} // namespace vlr
