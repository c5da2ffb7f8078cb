// FLAC files of CD audio, decoded frame by frame. Sequential reads decode onward; a jump uses the
// decoder's seek (the seek table when there is one). A frame the decoder reports damaged (CRC
// mismatch, lost sync) or that never arrives makes its samples unreadable, never silent "good" audio.
#include "image_file.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tavik::image {

namespace {

class FlacFile final : public ImageFile {
public:
    explicit FlacFile(FLAC__StreamDecoder* decoder)
        : decoder_(decoder)
    { }
    ~FlacFile() override { FLAC__stream_decoder_delete(decoder_); } // closes the file too
    FlacFile(const FlacFile&) = delete;
    FlacFile& operator=(const FlacFile&) = delete;

    // Reads the stream header; "" when the stream is CD audio of known length.
    std::string start(std::FILE* file, const std::string& name)
    {
        file_ = file;
        FLAC__stream_decoder_set_md5_checking(decoder_, false);
        if (FLAC__stream_decoder_init_FILE(
                decoder_, file, &FlacFile::onWrite, &FlacFile::onMetadata, &FlacFile::onError, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            // A decoder left uninitialised closes nothing when deleted; one that failed further in does.
            if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_UNINITIALIZED)
                std::fclose(file);
            return "\"" + name + "\": the FLAC decoder cannot start";
        }
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !sawInfo_)
            return "\"" + name + "\": not a FLAC stream (no stream header)";
        if (auto why = cdAudioMismatch(name, "FLAC", rate_, channels_, bits_); !why.empty())
            return why;
        if (total_ == 0)
            return "\"" + name + "\": the FLAC stream does not give its length";
        return {};
    }

    uint64_t size() const override { return total_ * 4; }

    bool read(uint64_t offset, size_t bytes, uint8_t* out) override
    {
        bool ok = offset % 4 == 0 && bytes % 4 == 0;
        uint64_t pos = offset / 4;
        uint64_t left = bytes / 4;
        while (left > 0) {
            uint64_t n = 0;
            if (pos >= bufStart_ && pos < bufStart_ + bufFrames_) {
                n = std::min(left, bufStart_ + bufFrames_ - pos);
                std::memcpy(out, buf_.data() + (pos - bufStart_) * 4, n * 4);
                ok &= !bufBad_;
            } else if (pos >= gapStart_ && pos < gapEnd_) {
                n = std::min(left, gapEnd_ - pos);
                std::memset(out, 0, n * 4);
                ok = false;
            } else if (pos >= total_ || !decodeTo(pos)) {
                std::memset(out, 0, left * 4);
                return false;
            }
            pos += n;
            left -= n;
            out += n * 4;
        }
        return ok;
    }

private:
    static constexpr uint64_t kDecodeOnward = 2 * 44100; // nearer than this, decoding beats a seek

    bool covered(uint64_t pos) const
    {
        return (pos >= bufStart_ && pos < bufStart_ + bufFrames_) || (pos >= gapStart_ && pos < gapEnd_);
    }

    // Brings pos into the decoded frame or a known gap; false when the stream cannot get there.
    bool decodeTo(uint64_t pos)
    {
        if (pos < next_ || pos - next_ > kDecodeOnward) {
            pendingError_ = false;
            next_ = pos;
            // In the Windows build (mingw-w64's fseeko64, seen under Wine) the file's end-of-file mark
            // outlives libFLAC's seek, and libFLAC takes it for the stream's end: once a read reached the
            // end, every later seek and rewind failed.
            std::clearerr(file_);
            if (!FLAC__stream_decoder_seek_absolute(decoder_, pos) && !rewind())
                return false;
            if (covered(pos))
                return true;
        }
        while (!covered(pos)) {
            const uint64_t before = next_;
            if (!FLAC__stream_decoder_process_single(decoder_))
                return false;
            if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM
                && next_ == before) {
                // The stream ended short of its stated length: the rest never comes.
                gapStart_ = next_;
                gapEnd_ = total_;
                return covered(pos);
            }
        }
        return true;
    }

    // A seek into damage fails; decoding from the top still gets everywhere the stream allows.
    bool rewind()
    {
        FLAC__stream_decoder_flush(decoder_);
        std::clearerr(file_); // as in decodeTo: the reset seeks to the start
        if (!FLAC__stream_decoder_reset(decoder_)
            || !FLAC__stream_decoder_process_until_end_of_metadata(decoder_))
            return false;
        next_ = 0;
        bufFrames_ = 0;
        gapStart_ = gapEnd_ = 0;
        pendingError_ = false;
        return true;
    }

    static FLAC__StreamDecoderWriteStatus onWrite(
        const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self)
    {
        static_cast<FlacFile*>(self)->take(*frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void take(const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        const uint64_t first = frame.header.number.sample_number;
        const uint32_t n = frame.header.blocksize;
        if (first > next_) {
            // Frames between were skipped (broken headers, lost sync).
            gapStart_ = next_;
            gapEnd_ = first;
        }
        buf_.resize(size_t { n } * 4);
        const bool stereo16 = frame.header.channels == 2 && frame.header.bits_per_sample == 16;
        for (uint32_t i = 0; i < n; ++i) {
            const auto l = static_cast<uint16_t>(buffer[0][i]);
            const auto r = static_cast<uint16_t>(stereo16 ? buffer[1][i] : 0);
            uint8_t* p = buf_.data() + size_t { i } * 4;
            p[0] = static_cast<uint8_t>(l);
            p[1] = static_cast<uint8_t>(l >> 8);
            p[2] = static_cast<uint8_t>(r);
            p[3] = static_cast<uint8_t>(r >> 8);
        }
        bufStart_ = first;
        bufFrames_ = n;
        bufBad_ = pendingError_ || !stereo16;
        pendingError_ = false;
        next_ = first + n;
    }

    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* meta, void* self)
    {
        if (meta->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto* f = static_cast<FlacFile*>(self);
        const auto& info = meta->data.stream_info;
        f->sawInfo_ = true;
        f->rate_ = static_cast<long>(info.sample_rate);
        f->channels_ = static_cast<int>(info.channels);
        f->bits_ = static_cast<int>(info.bits_per_sample);
        f->total_ = info.total_samples;
    }

    // Comes before the damaged frame is written (a CRC mismatch delivers it as silence) or skipped.
    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
    {
        static_cast<FlacFile*>(self)->pendingError_ = true;
    }

    FLAC__StreamDecoder* decoder_;
    std::FILE* file_ = nullptr; // owned by the decoder
    bool sawInfo_ = false;
    long rate_ = 0;
    int channels_ = 0;
    int bits_ = 0;
    uint64_t total_ = 0; // sample frames

    std::vector<uint8_t> buf_; // the last frame delivered, as little-endian PCM
    uint64_t bufStart_ = 0;
    uint64_t bufFrames_ = 0;
    bool bufBad_ = false;
    uint64_t gapStart_ = 0, gapEnd_ = 0; // samples the stream skipped
    uint64_t next_ = 0; // the sample after the last one delivered
    bool pendingError_ = false;
};

} // namespace

std::unique_ptr<ImageFile> openFlacFile(int fd, const std::string& name, std::string& error)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    std::FILE* file = decoder ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (decoder)
            FLAC__stream_decoder_delete(decoder);
        ::close(fd);
        error = "\"" + name + "\": cannot open the FLAC file";
        return nullptr;
    }
    // From here the decoder (or start(), when the decoder refuses it) closes the file.
    auto flac = std::make_unique<FlacFile>(decoder);
    error = flac->start(file, name);
    if (!error.empty())
        return nullptr;
    return flac;
}

} // namespace tavik::image
