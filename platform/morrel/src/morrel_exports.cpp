// The converter's four exports. Each conversion is self-contained; Morrel_OnInit/OnExit only bracket it.
#include "morrel.h"

#include "convert_error.h"
#include "diagnostics.h"
#include "mp3_to_wav.h"
#include "wav_to_mp3.h"

#include "ostrel.h"

#include <atomic>
#include <new>
#include <string>

namespace {

// Conversions are accepted only between Morrel_OnInit and Morrel_OnExit.
std::atomic<int> g_starts { 0 };

// The option store's bit rate; unset (0 or less) is LAME's own default. LAME picks the nearest
// valid rate for any other value.
constexpr int kDefaultKbps = 128;

// Read anew for every WAV-to-MP3 conversion, so a change in the option store applies from the next
// conversion on.
int bitRate()
{
    const int kbps = g_GlobalOption.Get_Int(OPT_MP3_BITRATE);
    return kbps > 0 ? kbps : kDefaultKbps;
}

// Checks the start count and both paths, then returns the result of work unchanged. Every
// exception becomes a reportFailure call and a 0 result, so nothing leaves this noexcept function
// across the C boundary. A ConvertError is reported against the file it names; any other exception
// is reported against the source.
template<typename Work>
int32_t runConversion(const char* source, const char* destination, Work&& work) noexcept
{
    // Built before the try, so that every catch can name the source even when the pointer is null.
    const std::string sourceText = source ? source : "(no source)";
    try {
        if (g_starts.load() <= 0)
            throw morrel::ConvertError(sourceText, "the converter was not started");
        if (!source || !*source)
            throw morrel::ConvertError(sourceText, "no source file named");
        if (!destination || !*destination)
            throw morrel::ConvertError(sourceText, "no destination file named");
        return work(std::string(source), std::string(destination));
    } catch (const morrel::ConvertError& e) {
        morrel::reportFailure(e.file(), e.what());
    } catch (const std::bad_alloc&) {
        morrel::reportFailure(sourceText, "out of memory");
    } catch (const std::exception& e) {
        morrel::reportFailure(sourceText, e.what());
    } catch (...) {
        morrel::reportFailure(sourceText, "unknown failure");
    }
    return 0;
}

} // namespace

extern "C" {

// Each call adds one start. Conversions are accepted while the count is above zero, so nested
// init/exit pairs keep working until the last exit.
MORREL_API int32_t MORRELCALL Morrel_OnInit()
{
    g_starts.fetch_add(1);
    return 1;
}

MORREL_API int32_t MORRELCALL Morrel_WAV_to_MP3(
    const char* source, const char* destination, MorrelProgress progress)
{
    return runConversion(source, destination, [&](const std::string& in, const std::string& out) {
        return morrel::wavToMp3(in, out, progress, bitRate());
    });
}

MORREL_API int32_t MORRELCALL Morrel_MP3_to_WAV(
    const char* source, const char* destination, MorrelProgress progress)
{
    return runConversion(source, destination,
        [&](const std::string& in, const std::string& out) { return morrel::mp3ToWav(in, out, progress); });
}

MORREL_API void MORRELCALL Morrel_OnExit()
{
    int starts = g_starts.load();
    // Decrements only while the count is positive, so an extra OnExit never drives it below zero.
    // compare_exchange_weak reloads starts when it fails, so a race with another thread simply
    // retries.
    while (starts > 0 && !g_starts.compare_exchange_weak(starts, starts - 1)) { }
}

} // extern "C"
