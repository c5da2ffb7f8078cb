/*
 * Builds the encoder for a track. First it checks the settings and the PCM format, then it hands
 * off to the maker for the chosen format. A format whose library is not compiled in breaks out of
 * the switch and reaches the final throw, as does a value the switch does not name. writeFailure
 * gives the encoders one shared message for a refused write.
 */
#include "pipeline/track_encoder.h"

#include "common/output_file.h"
#include "pipeline/track_encoder_kinds.h"

#include <stdexcept>

namespace vlr {

std::unique_ptr<TrackEncoder> makeTrackEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
{
    if (const std::string problem = checkSettings(settings); !problem.empty())
        throw std::runtime_error(problem);
    // Accepts 1 to 8 channels and a sample rate from 1 to 655350. Anything outside these bounds
    // throws before any encoder is built.
    if (format.channels < 1 || format.channels > 8 || format.sampleRate < 1 || format.sampleRate > 655350)
        throw std::runtime_error("unsupported audio format");
    switch (settings.format) {
    case OutputFormat::Wav:
        return makeWavEncoder(format, file);
    case OutputFormat::Mp3Cbr:
    case OutputFormat::Mp3Vbr:
        return makeMp3Encoder(settings, format, file);
    case OutputFormat::Flac:
        return makeFlacEncoder(settings, format, file);
    case OutputFormat::Opus:
#if VELLORA_OGG_ENCODERS
        return makeOpusEncoder(settings, format, file);
#else
        break;
#endif
    case OutputFormat::Vorbis:
#if VELLORA_OGG_ENCODERS
        return makeVorbisEncoder(settings, format, file);
#else
        break;
#endif
    case OutputFormat::WavPack:
#if VELLORA_WAVPACK_ENCODER
        return makeWavPackEncoder(settings, format, file);
#else
        break;
#endif
    // No output: every frame is accepted and thrown away, and finish always succeeds.
    case OutputFormat::None: {
        struct Nothing final : TrackEncoder {
            bool encode(const int16_t*, size_t, std::string&) override { return true; }
            bool finish(std::string&) override { return true; }
        };
        return std::make_unique<Nothing>();
    }
    }
    // Reached for Opus, Vorbis or WavPack when their encoder is not built, and for any value the
    // switch does not list.
    throw std::runtime_error("unknown output format");
}

std::string writeFailure(const OutputFile& file)
{
    return file.path().string() + ": cannot write: " + file.reason();
}

} // namespace vlr
