#include "convert/file_conversion.h"

#include "morrel.h"

#include <type_traits>

namespace vlr {

// The caller's callback goes to the converter as it is: both sides must mean the same function type.
static_assert(std::is_same_v<ProgressCallback, MorrelProgress>);

namespace {

// Stops the converter on every way out, an exception included.
class ConverterRun {
public:
    explicit ConverterRun(void (*onExit)())
        : onExit_(onExit)
    { }
    ~ConverterRun() { onExit_(); }
    ConverterRun(const ConverterRun&) = delete;
    ConverterRun& operator=(const ConverterRun&) = delete;

private:
    void (*onExit_)();
};

} // namespace

const ConverterEntryPoints& converterLibrary()
{
    static const ConverterEntryPoints morrel { Morrel_OnInit, Morrel_WAV_to_MP3, Morrel_MP3_to_WAV,
        Morrel_OnExit };
    return morrel;
}

int32_t convertFile(const ConverterEntryPoints& converter, ConversionKind kind, const char* source,
    const char* destination, ProgressCallback progress)
{
    if (!converter.onInit())
        return 0;
    ConverterRun run(converter.onExit);
    const auto convert = kind == ConversionKind::WavToMp3 ? converter.wavToMp3 : converter.mp3ToWav;
    return convert(source, destination, progress);
}

} // namespace vlr
