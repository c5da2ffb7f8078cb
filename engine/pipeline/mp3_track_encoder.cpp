// MP3 through the converter's encoder: the same LAME settings and Info tag as a file conversion.
#include "pipeline/track_encoder_kinds.h"

#include "common/output_file.h"
#include "mp3_encoder.h"

#include <optional>

namespace vlr {

namespace {

// Wraps the encoder in std::optional so the constructor body can build it with either the VBR or
// the bit-rate constructor.
class Mp3TrackEncoder : public TrackEncoder {
public:
    Mp3TrackEncoder(const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
        : file_(file)
    {
        const int channels = static_cast<int>(format.channels), rate = static_cast<int>(format.sampleRate);
        // Any format other than Mp3Vbr is encoded at the fixed bit rate from the settings.
        if (settings.format == OutputFormat::Mp3Vbr)
            encoder_.emplace(channels, rate, morrel::Mp3Encoder::Vbr { settings.vbrQuality });
        else
            encoder_.emplace(channels, rate, settings.bitRate);
    }

    bool encode(const int16_t* frames, size_t count, std::string& error) override
    {
        // Whatever bytes the encoder returns for these frames go straight to the end of the file.
        return write(encoder_->encode(frames, static_cast<int>(count)), error);
    }

    bool finish(std::string& error) override
    {
        if (!write(encoder_->flush(), error))
            return false;
        // The Info tag takes the place of the empty frame LAME put first.
        const auto tag = encoder_->infoTag();
        // If there is no tag, or the file is shorter than the tag, nothing is overwritten and
        // finish still succeeds. Only a refused overwrite at offset 0 is reported as an error.
        if (tag.empty() || tag.size() > file_.size() || file_.writeAt(0, tag.data(), tag.size()))
            return true;
        error = writeFailure(file_);
        return false;
    }

private:
    // Appends the bytes. On a refusal, the error is filled from the file's own reason.
    bool write(std::span<const unsigned char> bytes, std::string& error)
    {
        if (file_.write(bytes.data(), bytes.size()))
            return true;
        error = writeFailure(file_);
        return false;
    }

    OutputFile& file_;
    std::optional<morrel::Mp3Encoder> encoder_;
};

} // namespace

std::unique_ptr<TrackEncoder> makeMp3Encoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
{
    return std::make_unique<Mp3TrackEncoder>(settings, format, file);
}

} // namespace vlr
