// FLAC through libFLAC, with the encoder's verify option: it decodes every frame it makes and compares.
#include "pipeline/track_encoder_kinds.h"

#include "common/output_file.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vlr {

namespace {

// Room for tags and a cover written after the file is complete, without moving the audio.
constexpr unsigned kPaddingBytes = 8192;
// A seek point every 10 seconds, as the flac tool places them by default, so players seek without a scan.
constexpr unsigned kSeekPointSeconds = 10;

class FlacTrackEncoder : public TrackEncoder {
public:
    FlacTrackEncoder(const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
        : file_(file)
        , channels_(format.channels)
        , encoder_(FLAC__stream_encoder_new())
        , padding_(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING))
    {
        if (!encoder_ || !padding_)
            throw std::runtime_error("the FLAC encoder could not start");
        padding_->length = kPaddingBytes;
        std::vector<FLAC__StreamMetadata*> blocks;
        // The points are placed by the length the stream will have; libFLAC fills them in as it encodes.
        // A stream of unknown length gets none.
        if (format.frames > 0) {
            seekTable_.reset(FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE));
            if (!seekTable_
                || !FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                    seekTable_.get(), kSeekPointSeconds * format.sampleRate, format.frames)
                || !FLAC__metadata_object_seektable_template_sort(seekTable_.get(), true))
                throw std::runtime_error("the FLAC encoder could not start");
            blocks.push_back(seekTable_.get());
        }
        blocks.push_back(padding_.get());
        FLAC__StreamEncoder* e = encoder_.get();
        const bool set = FLAC__stream_encoder_set_verify(e, settings.flacVerify)
            && FLAC__stream_encoder_set_compression_level(e, static_cast<uint32_t>(settings.flacLevel))
            && FLAC__stream_encoder_set_channels(e, format.channels)
            && FLAC__stream_encoder_set_bits_per_sample(e, 16)
            && FLAC__stream_encoder_set_sample_rate(e, format.sampleRate)
            && FLAC__stream_encoder_set_total_samples_estimate(e, format.frames)
            && FLAC__stream_encoder_set_metadata(e, blocks.data(), static_cast<uint32_t>(blocks.size()));
        if (!set
            || FLAC__stream_encoder_init_stream(e, onWrite, onSeek, onTell, nullptr, this)
                != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            throw std::runtime_error(std::string("the FLAC encoder refused the settings: ")
                + FLAC__stream_encoder_get_resolved_state_string(e));
    }

    bool encode(const int16_t* frames, size_t count, std::string& error) override
    {
        const size_t samples = count * channels_;
        if (wide_.size() < samples)
            wide_.resize(samples);
        for (size_t i = 0; i < samples; ++i)
            wide_[i] = frames[i];
        return FLAC__stream_encoder_process_interleaved(
                   encoder_.get(), wide_.data(), static_cast<uint32_t>(count))
            || failed(error);
    }

    bool finish(std::string& error) override
    {
        return (FLAC__stream_encoder_finish(encoder_.get()) && !file_.failed()) || failed(error);
    }

private:
    // The file's reason when the file refused bytes, else libFLAC's.
    bool failed(std::string& error)
    {
        error = file_.failed() ? writeFailure(file_)
                               : file_.path().string()
                + ": FLAC encoding failed: " + FLAC__stream_encoder_get_resolved_state_string(encoder_.get());
        return false;
    }

    // libFLAC writes at a position it seeks to once, to complete STREAMINFO at the end.
    static FLAC__StreamEncoderWriteStatus onWrite(
        const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t, void* self)
    {
        auto& me = *static_cast<FlacTrackEncoder*>(self);
        const bool written = me.position_ == me.file_.size() ? me.file_.write(buffer, bytes)
                                                             : me.file_.writeAt(me.position_, buffer, bytes);
        if (!written)
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        me.position_ += bytes;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    static FLAC__StreamEncoderSeekStatus onSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
    {
        auto& me = *static_cast<FlacTrackEncoder*>(self);
        if (offset > me.file_.size())
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        me.position_ = offset;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus onTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
    {
        *offset = static_cast<FlacTrackEncoder*>(self)->position_;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    struct DeleteEncoder {
        void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
    };
    struct DeleteBlock {
        void operator()(FLAC__StreamMetadata* b) const { FLAC__metadata_object_delete(b); }
    };

    OutputFile& file_;
    unsigned channels_;
    std::unique_ptr<FLAC__StreamEncoder, DeleteEncoder> encoder_;
    std::unique_ptr<FLAC__StreamMetadata, DeleteBlock> padding_;
    std::unique_ptr<FLAC__StreamMetadata, DeleteBlock> seekTable_; // null without a known length
    std::vector<FLAC__int32> wide_;
    uint64_t position_ = 0;
};

} // namespace

std::unique_ptr<TrackEncoder> makeFlacEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
{
    return std::make_unique<FlacTrackEncoder>(settings, format, file);
}

} // namespace vlr
