#include "mp3_to_wav.h"

#include "file_checks.h"
#include "mp3_source.h"
#include "output_file.h"
#include "progress_meter.h"
#include "wav_writer.h"

namespace morrel {

namespace {

bool decodeAll(Mp3Source& in, WavWriter& wav, ProgressMeter& meter)
{
    if (!meter.update(0, in.fileSize()))
        return false;
    for (auto block = in.next(); !block.empty(); block = in.next()) {
        wav.append(block.data(), block.size());
        if (!meter.update(in.consumed(), in.fileSize()))
            return false;
    }
    return meter.finish();
}

} // namespace

int32_t mp3ToWav(const std::string& source, const std::string& destination, MorrelProgress progress)
{
    requireRegularSource(source);
    refuseSameFile(source, destination);
    Mp3Source in(source);
    OutputFile out(destination);
    out.open();
    WavWriter wav(out);
    ProgressMeter meter(progress);
    const bool complete = decodeAll(in, wav, meter);
    wav.finish();
    out.close();
    return complete ? 1 : 0;
}

} // namespace morrel
