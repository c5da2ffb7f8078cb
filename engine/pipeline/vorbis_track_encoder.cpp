// Ogg Vorbis through libvorbisenc, in its quality (variable bit rate) mode.
#include "pipeline/track_encoder_kinds.h"

#include "common/output_file.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vlr {

namespace {

// A fixed stream serial number: the same audio makes the same file, as for the other formats.
constexpr int kSerial = 0x564c5232;

// The constructor writes the three header packets and flushes them as pages of their own. encode
// turns interleaved 16-bit frames into per-channel floats in slices and calls drain after each
// slice. finish marks the end of the stream so drain also flushes the last partial page.
class VorbisTrackEncoder : public TrackEncoder {
public:
    VorbisTrackEncoder(const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
        : file_(file)
        , channels_(format.channels)
    {
        vorbis_info_init(&info_);
        // The quality setting is divided by 10, so a setting of 4 asks libvorbisenc for 0.4. On
        // refusal only info_ has been set up; a throwing constructor runs no destructor, so it is
        // cleared here.
        if (vorbis_encode_init_vbr(&info_, static_cast<long>(format.channels),
                static_cast<long>(format.sampleRate), static_cast<float>(settings.vorbisQuality) / 10.0f)
            != 0) {
            vorbis_info_clear(&info_);
            throw std::runtime_error("the Vorbis encoder refused the settings");
        }
        vorbis_comment_init(&comment_);
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, kSerial);
        ogg_packet identification, comments, codebooks;
        // The identification, comment and codebook packets must lead the stream, in that order.
        vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream_, &identification);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &codebooks);
        // The headers end on a page of their own: audio starts on a fresh page, as the format asks.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page))
            headersWritten_ = writePage(page) && headersWritten_;
    }

    ~VorbisTrackEncoder() override
    {
        ogg_stream_clear(&stream_);
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }

    VorbisTrackEncoder(const VorbisTrackEncoder&) = delete;
    VorbisTrackEncoder& operator=(const VorbisTrackEncoder&) = delete;

    bool encode(const int16_t* frames, size_t count, std::string& error) override
    {
        // Without the headers the file is unusable, so every encode after a failed header write
        // fails.
        if (!headersWritten_)
            return failed(error);
        constexpr size_t kSlice = 4096; // frames per analysis buffer
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(kSlice, count - done);
            // vorbis_analysis_buffer returns one float array per channel, each with room for n
            // frames.
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (unsigned c = 0; c < channels_; ++c)
                    buffer[c][i] = static_cast<float>(frames[(done + i) * channels_ + c]) / 32768.0f;
            vorbis_analysis_wrote(&dsp_, static_cast<int>(n));
            // Draining after each slice lets pages reach the file as they fill, rather than
            // holding the whole track in the library.
            if (!drain())
                return failed(error);
            done += n;
        }
        return true;
    }

    bool finish(std::string& error) override
    {
        // A zero-length write is how libvorbis is told the input has ended.
        vorbis_analysis_wrote(&dsp_, 0); // the end of the stream: the last page is marked so
        // If the headers failed, drain is skipped; any failure returns false through failed, which
        // also fills in the error.
        return (headersWritten_ && drain() && !file_.failed()) || failed(error);
    }

private:
    bool writePage(const ogg_page& page)
    {
        return file_.write(page.header, static_cast<size_t>(page.header_len))
            && file_.write(page.body, static_cast<size_t>(page.body_len));
    }

    // Everything the analysis has ready, as packets into pages into the file.
    bool drain()
    {
        // blockout returns 1 while the analysis has a whole block ready.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet)) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                // pageout only gives full pages; the rest stays in the stream state until more
                // packets come or the stream ends.
                while (ogg_stream_pageout(&stream_, &page))
                    if (!writePage(page))
                        return false;
            }
        }
        ogg_page page;
        // Once the end-of-stream packet is in, flush forces out the last partial page, which
        // pageout would hold back.
        if (ogg_stream_eos(&stream_))
            while (ogg_stream_flush(&stream_, &page))
                if (!writePage(page))
                    return false;
        return true;
    }

    bool failed(std::string& error)
    {
        // A file error is reported in preference to a generic encoder message.
        error = file_.failed() ? writeFailure(file_) : file_.path().string() + ": Vorbis encoding failed";
        return false;
    }

    OutputFile& file_;
    unsigned channels_;
    vorbis_info info_ {};
    vorbis_comment comment_ {};
    vorbis_dsp_state dsp_ {};
    vorbis_block block_ {};
    ogg_stream_state stream_ {};
    // Starts true so the constructor's && chain can only clear it.
    bool headersWritten_ = true;
};

} // namespace

std::unique_ptr<TrackEncoder> makeVorbisEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
{
    // Exceptions thrown by the constructor reach the caller.
    return std::make_unique<VorbisTrackEncoder>(settings, format, file);
}

} // namespace vlr
