#include "rip/lame_encoder.h"

#include "frame/engine_state.h"

#include <lame/lame.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace vlr {

namespace {

// The encoder's error codes, as its stream interface has always reported them.
constexpr unsigned long kErrInvalidFormatParameters = 2;
constexpr unsigned long kErrNoMoreHandles = 3;
constexpr unsigned long kErrBufferTooSmall = 5;

constexpr int kChannels = 2;

std::mutex g_loadMutex;
bool g_loaded = false;
std::mutex g_hooksMutex; // tests set the hooks while other threads may be encoding
testing::EncoderHooks g_hooks;

testing::EncoderHooks currentHooks()
{
    std::lock_guard lock(g_hooksMutex);
    return g_hooks;
}

void trace(std::string_view step, uint32_t value)
{
    if (const testing::EncoderHooks hooks = currentHooks(); hooks.trace)
        hooks.trace(step, value);
}

// The wrapper's own build date stands in for a release date: the library carries none.
void buildDate(unsigned& day, unsigned& month, unsigned& year)
{
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__; // "Mmm dd yyyy"
    const char* found = std::strstr(kMonths, std::string(date, 3).c_str());
    month = found ? static_cast<unsigned>((found - kMonths) / 3 + 1) : 0;
    day = static_cast<unsigned>(std::atoi(date + 4));
    year = static_cast<unsigned>(std::atoi(date + 7));
}

std::atomic<bool> g_bannerShown { true };

void printBanner()
{
    if (!g_bannerShown.load())
        return;
    lame_version_t version {};
    get_lame_version_numerical(&version);
    unsigned day = 0, month = 0, year = 0;
    buildDate(day, month, year);
    const auto major = static_cast<unsigned>(version.major), minor = static_cast<unsigned>(version.minor);
    std::printf(
        "lame_enc.dll version %u.%02u (%u/%u/%u)\nlame_enc Engine %u.%02u\nlame_enc homepage at %s\n\n",
        major, minor, day, month, year, major, minor, get_lame_url());
    std::fflush(stdout);
}

// The encoder's progress chatter would land in the caller's terminal; errors still reach stderr.
void quiet(const char*, va_list)
{ }

// Constant bit rate, joint stereo, high quality, no bit reservoir, no header frame.
bool configure(lame_t gf, int32_t bitRate)
{
    lame_set_msgf(gf, quiet);
    lame_set_debugf(gf, quiet);
    lame_set_num_channels(gf, kChannels);
    lame_set_in_samplerate(gf, 44100);
    lame_set_out_samplerate(gf, 0);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, bitRate);
    lame_set_VBR_min_bitrate_kbps(gf, bitRate);
    lame_set_quality(gf, 2);
    lame_set_copyright(gf, 0);
    lame_set_original(gf, 1);
    lame_set_error_protection(gf, 0);
    lame_set_extension(gf, 0);
    lame_set_disable_reservoir(gf, 1);
    lame_set_strict_ISO(gf, 0);
    lame_set_bWriteVbrTag(gf, 0);
    return lame_init_params(gf) >= 0;
}

void closeStream(EncoderContext& context)
{
    if (context.streamClosed)
        return;
    lame_close(context.stream);
    context.stream = nullptr;
    context.streamClosed = true;
    trace("close-stream", 0);
}

} // namespace

void SetBannerShown(bool shown)
{
    g_bannerShown.store(shown);
}

bool LoadLameEncoder()
{
    std::lock_guard lock(g_loadMutex);
    if (currentHooks().libraryMissing) {
        g_loaded = false; // the next load after the hook is lifted behaves like a first one
        return false;
    }
    if (g_loaded)
        return true;
    const char* version = get_lame_version();
    if (!version || !*version)
        return false;
    printBanner();
    g_loaded = true;
    return true;
}

EncoderContext* OpenEncoder()
{
    const int32_t bitRate = currentBitRate();
    lame_t gf = lame_init();
    if (!gf) {
        std::fprintf(stderr, "Error opening encoding stream (%lu)\n", kErrNoMoreHandles);
        return nullptr;
    }
    if (!configure(gf, bitRate)) {
        lame_close(gf);
        std::fprintf(stderr, "Error opening encoding stream (%lu)\n", kErrInvalidFormatParameters);
        return nullptr;
    }
    auto* context = new (std::nothrow) EncoderContext;
    if (context) {
        const uint32_t perChannel = static_cast<uint32_t>(lame_get_framesize(gf));
        const uint32_t hooked = currentHooks().samplesPerChunk;
        context->samplesPerChunk = hooked ? hooked : perChannel * kChannels;
        context->outputBufferSize = perChannel * 5 / 4 + 7200;
        context->output.reset(new (std::nothrow) uint8_t[context->outputBufferSize]);
    }
    if (!context || !context->output) {
        delete context;
        lame_close(gf);
        std::fprintf(stderr, "Error opening encoding stream (%lu)\n", kErrNoMoreHandles);
        return nullptr;
    }
    context->stream = gf;
    trace("open", static_cast<uint32_t>(bitRate));
    return context;
}

bool EncodeChunk(
    EncoderContext& context, const int16_t* samples, uint32_t count, const uint8_t** out, uint32_t* bytes)
{
    *out = context.output.get();
    *bytes = 0;
    trace("encode", count);
    const int failAt = currentHooks().failEncodeAt;
    const bool injected = failAt >= 0 && context.chunks == static_cast<uint32_t>(failAt);
    ++context.chunks;
    // The samples come interleaved; the encoder counts frames of one sample per channel.
    const int written = context.streamClosed || injected
        ? -1
        : lame_encode_buffer_interleaved(context.stream, const_cast<short*>(samples),
            static_cast<int>(count / kChannels), context.output.get(),
            static_cast<int>(context.outputBufferSize));
    if (written < 0) {
        closeStream(context);
        std::fprintf(stderr, "beEncodeChunk() failed (%lu)\n", kErrBufferTooSmall);
        return false;
    }
    *bytes = static_cast<uint32_t>(written);
    return true;
}

bool FinishEncoder(EncoderContext& context, const uint8_t** out, uint32_t* bytes)
{
    *out = context.output.get();
    *bytes = 0;
    trace("finish", 0);
    const int written = context.streamClosed
        ? -1
        : lame_encode_flush(context.stream, context.output.get(), static_cast<int>(context.outputBufferSize));
    if (written < 0) {
        closeStream(context);
        std::fprintf(stderr, "beExitStream failed (%lu)\n", kErrBufferTooSmall);
        return false;
    }
    *bytes = static_cast<uint32_t>(written);
    return true;
}

void CloseEncoder(EncoderContext* context)
{
    if (!context)
        return;
    closeStream(*context);
    delete context;
    trace("free", 0);
}

void WriteVbrHeader(const char* path)
{
    trace("vbr-header", 0);
    // Our streams are opened without a header frame (constant bit rate, tag off), so there is
    // nothing in the file to complete; the call stays so the order of the steps holds should
    // a tagged stream ever be configured.
    (void)path;
}

namespace testing {

void setEncoderHooks(EncoderHooks hooks)
{
    std::lock_guard lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

} // namespace testing

} // namespace vlr
