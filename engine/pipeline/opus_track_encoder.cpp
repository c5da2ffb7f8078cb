// Ogg Opus through libopusenc, which resamples to Opus's 48 kHz and writes the pre-skip and the final
// granule position, so players cut the encoder's delay and the padding: the track stays gapless.
#include "pipeline/track_encoder_kinds.h"

#include "common/output_file.h"

#include <opusenc.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vlr {

namespace {

// A fixed stream serial number: the same audio makes the same file, as for the other formats.
constexpr opus_int32 kSerial = 0x564c5231;

class OpusTrackEncoder : public TrackEncoder {
public:
    OpusTrackEncoder(const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
        : file_(file)
        , comments_(ope_comments_create())
    {
        if (!comments_)
            throw std::runtime_error("the Opus encoder could not start");
        static const OpusEncCallbacks kCallbacks { onWrite, onClose };
        int error = OPE_OK;
        // Mapping family 0 carries mono and stereo; 1 the surround layouts up to 8 channels.
        encoder_.reset(ope_encoder_create_callbacks(&kCallbacks, this, comments_.get(),
            static_cast<opus_int32>(format.sampleRate), static_cast<int>(format.channels),
            format.channels <= 2 ? 0 : 1, &error));
        if (!encoder_)
            throw std::runtime_error(
                std::string("the Opus encoder refused the format: ") + ope_strerror(error));
        if (ope_encoder_ctl(encoder_.get(), OPUS_SET_BITRATE(settings.opusBitRate * 1000)) != OPE_OK
            || ope_encoder_ctl(encoder_.get(), OPE_SET_SERIALNO(kSerial)) != OPE_OK)
            throw std::runtime_error("the Opus encoder refused the settings");
    }

    bool encode(const int16_t* frames, size_t count, std::string& error) override
    {
        return ope_encoder_write(encoder_.get(), frames, static_cast<int>(count)) == OPE_OK || failed(error);
    }

    bool finish(std::string& error) override
    {
        return (ope_encoder_drain(encoder_.get()) == OPE_OK && !file_.failed()) || failed(error);
    }

private:
    bool failed(std::string& error)
    {
        error = file_.failed() ? writeFailure(file_) : file_.path().string() + ": Opus encoding failed";
        return false;
    }

    static int onWrite(void* self, const unsigned char* bytes, opus_int32 length)
    {
        auto& me = *static_cast<OpusTrackEncoder*>(self);
        return me.file_.write(bytes, static_cast<size_t>(length)) ? 0 : 1;
    }

    static int onClose(void*) { return 0; } // the caller finishes the file

    struct DeleteEncoder {
        void operator()(OggOpusEnc* e) const { ope_encoder_destroy(e); }
    };
    struct DeleteComments {
        void operator()(OggOpusComments* c) const { ope_comments_destroy(c); }
    };

    OutputFile& file_;
    std::unique_ptr<OggOpusComments, DeleteComments> comments_;
    std::unique_ptr<OggOpusEnc, DeleteEncoder> encoder_;
};

} // namespace

std::unique_ptr<TrackEncoder> makeOpusEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
{
    return std::make_unique<OpusTrackEncoder>(settings, format, file);
}

} // namespace vlr
