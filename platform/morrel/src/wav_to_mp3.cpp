/*
 * Checks the paths, opens and validates the WAV and sets up the encoder before the destination is
 * opened. encodeAll reads chunks of 4608 sample frames and writes each encoded block at once. The
 * encoder's tail is written even after a stop, and then its Info tag overwrites the start of the
 * file.
 */
#include "wav_to_mp3.h"

#include "convert_error.h"
#include "destination.h"
#include "file_checks.h"
#include "mp3_encoder.h"
#include "progress_meter.h"
#include "wav_source.h"

#include <stdexcept>
#include <vector>

namespace morrel {

namespace {

// Four MP3 frames of samples per read: few calls, a small buffer.
constexpr int kChunkFrames = 4 * 1152;

void write(vlr::OutputFile& out, std::span<const unsigned char> bytes)
{
    requireWritten(out, out.write(bytes.data(), bytes.size()));
}

template<typename Sample>
bool encodeAll(WavSource& in, Mp3Encoder& encoder, vlr::OutputFile& out, ProgressMeter& meter)
{
    // Interleaved samples: for stereo, 4608 frames times 2 channels give 9216 samples.
    std::vector<Sample> buffer(static_cast<size_t>(kChunkFrames) * in.channels());
    uint64_t done = 0;
    if (!meter.update(0, in.frames()))
        return false;
    while (const uint64_t got = in.read(buffer.data(), kChunkFrames)) {
        write(out, encoder.encode(buffer.data(), static_cast<int>(got)));
        done += got;
        if (!meter.update(done, in.frames()))
            return false;
    }
    return meter.finish();
}

} // namespace

int32_t wavToMp3(const std::string& source, const std::string& destination, MorrelProgress progress, int kbps)
{
    requireRegularSource(source);
    refuseSameFile(source, destination);
    WavSource in(source);
    Mp3Encoder encoder(in.channels(), in.sampleRate(), kbps);
    vlr::OutputFile out;
    openDestination(out, destination);
    ProgressMeter meter(progress);
    // Float is used for wider or floating-point sources, so that no precision is cut before
    // encoding.
    const bool complete = in.fitsShort() ? encodeAll<short>(in, encoder, out, meter)
                                         : encodeAll<float>(in, encoder, out, meter);
    // A stopped conversion is finished all the same, so the part that stays on disk plays.
    write(out, encoder.flush());
    const auto tag = encoder.infoTag();
    // The tag replaces the first bytes written, so it is written only when the file already holds
    // at least that many.
    if (!tag.empty() && tag.size() <= out.size())
        requireWritten(out, out.writeAt(0, tag.data(), tag.size()));
    placeDestination(out, complete);
    return complete ? 1 : 0;
}

} // namespace morrel
