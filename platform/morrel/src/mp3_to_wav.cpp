#include "mp3_to_wav.h"

#include "destination.h"
#include "file_checks.h"
#include "mp3_source.h"
#include "progress_meter.h"
#include "wav_writer.h"

#include <algorithm>
#include <vector>

namespace morrel {

namespace {

// Frames are gathered in a block of about a megabyte, which goes to the file in one write.
constexpr size_t kBlockSize = 1 << 20;

bool decodeAll(Mp3Source& in, WavWriter& wav, ProgressMeter& meter)
{
    std::vector<unsigned char> block(std::max(kBlockSize, 2 * in.roomNeeded()));
    size_t used = 0;
    bool going = meter.update(0, in.fileSize());
    while (going) {
        if (block.size() - used < in.roomNeeded()) {
            wav.append(block.data(), used);
            used = 0;
        }
        const auto frame = in.next(std::span(block).subspan(used));
        if (frame.empty())
            break;
        used += frame.size();
        going = meter.update(in.consumed(), in.fileSize());
    }
    // What was decoded before a stop is kept as well.
    wav.append(block.data(), used);
    return going && meter.finish();
}

} // namespace

int32_t mp3ToWav(const std::string& source, const std::string& destination, MorrelProgress progress)
{
    requireRegularSource(source);
    refuseSameFile(source, destination);
    Mp3Source in(source);
    vlr::OutputFile out;
    openDestination(out, destination);
    WavWriter wav(out);
    ProgressMeter meter(progress);
    const bool complete = decodeAll(in, wav, meter);
    wav.finish();
    placeDestination(out, complete);
    return complete ? 1 : 0;
}

} // namespace morrel
