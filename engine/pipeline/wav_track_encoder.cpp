// WAV: the 44-byte header, then the samples as they come; the header is written again at the end with
// the true sizes.
#include "pipeline/track_encoder_kinds.h"

#include "common/wav_header.h"
#include "pipeline/track_file.h"

#include <stdexcept>

namespace vlr {

namespace {

class WavTrackEncoder : public TrackEncoder {
public:
    WavTrackEncoder(const PcmFormat& format, TrackFile& file)
        : format_(format)
        , file_(file)
    {
        const WavHeader header = this->header(0);
        file_.write(header.data(), header.size());
    }

    void encode(const int16_t* frames, size_t count) override
    {
        const uint64_t bytes = static_cast<uint64_t>(count) * format_.channels * 2;
        if (dataBytes_ + bytes > kMaxWavDataBytes)
            throw std::runtime_error(file_.path().string() + ": too long for a WAV file");
        file_.write(frames, bytes);
        dataBytes_ += bytes;
    }

    void finish() override
    {
        const WavHeader header = this->header(static_cast<uint32_t>(dataBytes_));
        file_.writeAt(0, header.data(), header.size());
    }

private:
    WavHeader header(uint32_t dataBytes) const
    {
        return makeWavHeader(dataBytes, static_cast<uint16_t>(format_.channels), format_.sampleRate);
    }

    PcmFormat format_;
    TrackFile& file_;
    uint64_t dataBytes_ = 0;
};

} // namespace

std::unique_ptr<TrackEncoder> makeWavEncoder(const PcmFormat& format, TrackFile& file)
{
    return std::make_unique<WavTrackEncoder>(format, file);
}

} // namespace vlr
