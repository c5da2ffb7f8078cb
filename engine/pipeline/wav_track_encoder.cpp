// WAV: the 44-byte header, then the samples as they come; the header is written again at the end with
// the true sizes.
#include "pipeline/track_encoder_kinds.h"

#include "common/output_file.h"
#include "common/wav_header.h"

namespace vlr {

namespace {

class WavTrackEncoder : public TrackEncoder {
public:
    WavTrackEncoder(const PcmFormat& format, OutputFile& file)
        : format_(format)
        , file_(file)
    {
        const WavHeader header = this->header(0);
        file_.write(header.data(), header.size()); // a failure shows at the first encode
    }

    bool encode(const int16_t* frames, size_t count, std::string& error) override
    {
        const uint64_t bytes = static_cast<uint64_t>(count) * format_.channels * 2;
        if (dataBytes_ + bytes > kMaxWavDataBytes) {
            error = file_.path().string() + ": too long for a WAV file";
            return false;
        }
        dataBytes_ += bytes;
        if (file_.write(frames, bytes))
            return true;
        error = writeFailure(file_);
        return false;
    }

    bool finish(std::string& error) override
    {
        const WavHeader header = this->header(static_cast<uint32_t>(dataBytes_));
        if (file_.writeAt(0, header.data(), header.size()))
            return true;
        error = writeFailure(file_);
        return false;
    }

private:
    WavHeader header(uint32_t dataBytes) const
    {
        return makeWavHeader(dataBytes, static_cast<uint16_t>(format_.channels), format_.sampleRate);
    }

    PcmFormat format_;
    OutputFile& file_;
    uint64_t dataBytes_ = 0;
};

} // namespace

std::unique_ptr<TrackEncoder> makeWavEncoder(const PcmFormat& format, OutputFile& file)
{
    return std::make_unique<WavTrackEncoder>(format, file);
}

} // namespace vlr
