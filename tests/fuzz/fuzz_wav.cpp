// WAV input of the file converter: opened and its checks made as for a conversion, then every sample
// read the way the encoder would take it.
#include "convert_error.h"
#include "fuzz_support.h"
#include "wav_source.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::putFile("input.wav", data, size);
    try {
        morrel::WavSource source(path);
        constexpr uint64_t kFrames = 4096;
        const size_t samples = kFrames * static_cast<size_t>(source.channels());
        if (source.fitsShort()) {
            std::vector<short> buffer(samples);
            while (source.read(buffer.data(), kFrames) > 0) { }
        } else {
            std::vector<float> buffer(samples);
            while (source.read(buffer.data(), kFrames) > 0) { }
        }
    } catch (const morrel::ConvertError&) {
        // A refusal with a reason is the expected end of bad input.
    }
    return 0;
}
