// WavPack (lossless) through libwavpack. The length is not known before the track ends (a stopped rip
// keeps what it has), so the first block says "unknown" until finish() writes the true count into it.
#include "pipeline/track_encoder_kinds.h"

#include "common/output_file.h"

#include <wavpack/wavpack.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vlr {

namespace {

// Packs 16-bit interleaved frames through libwavpack, which hands each finished block to onBlock
// for writing. The first block is also copied so finish can patch the sample count into it and
// rewrite it at offset 0.
class WavPackTrackEncoder : public TrackEncoder {
public:
    WavPackTrackEncoder(const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
        : file_(file)
        , channels_(format.channels)
        , owned_(WavpackOpenFileOutput(onBlock, this, nullptr))
        , context_(owned_.get())
    {
        // owned_ is already constructed, so on a throw from here on its deleter closes the
        // context.
        if (!context_)
            throw std::runtime_error("the WavPack encoder could not start");
        // wavpackLevel picks 0 fast, 1 default, 2 high or 3 very high.
        static const int kModes[] = { CONFIG_FAST_FLAG, 0, CONFIG_HIGH_FLAG, CONFIG_VERY_HIGH_FLAG };
        WavpackConfig config {};
        config.bytes_per_sample = 2;
        config.bits_per_sample = 16;
        config.num_channels = static_cast<int>(format.channels);
        // The usual speaker masks: front left and right for stereo, front centre for mono, none
        // otherwise.
        config.channel_mask = format.channels == 2 ? 0x3 : format.channels == 1 ? 0x4 : 0;
        config.sample_rate = static_cast<int32_t>(format.sampleRate);
        config.flags = kModes[settings.wavpackLevel];
        // A total of -1 samples marks the length as unknown in the first block.
        if (!WavpackSetConfiguration(context_, &config, static_cast<uint32_t>(-1))
            || !WavpackPackInit(context_))
            throw std::runtime_error(
                std::string("the WavPack encoder refused the settings: ") + WavpackGetErrorMessage(context_));
    }

    bool encode(const int16_t* frames, size_t count, std::string& error) override
    {
        // wide_ only grows, so later calls with the same count reuse it.
        const size_t samples = count * channels_;
        if (wide_.size() < samples)
            wide_.resize(samples);
        // WavpackPackSamples takes one int32 per sample, even for 16-bit audio.
        for (size_t i = 0; i < samples; ++i)
            wide_[i] = frames[i];
        // The count passed is frames, not samples.
        return WavpackPackSamples(context_, wide_.data(), static_cast<uint32_t>(count)) || failed(error);
    }

    bool finish(std::string& error) override
    {
        // Flushing emits the remaining blocks through onBlock.
        if (!WavpackFlushSamples(context_))
            return failed(error);
        // firstBlock_ stays empty when no block was ever written, and then there is nothing to
        // patch.
        if (!firstBlock_.empty()) {
            // The sample count is written into the kept copy, which then overwrites the block's
            // bytes at the start of the file.
            WavpackUpdateNumSamples(context_, firstBlock_.data());
            if (!file_.writeAt(0, firstBlock_.data(), firstBlock_.size()))
                return failed(error);
        }
        // A write that failed earlier in onBlock shows up here through the file's failure state.
        return !file_.failed() || failed(error);
    }

private:
    bool failed(std::string& error)
    {
        error = file_.failed()
            ? writeFailure(file_)
            : file_.path().string() + ": WavPack encoding failed: " + WavpackGetErrorMessage(context_);
        return false;
    }

    // Each finished block; the first is kept to receive the length at the end.
    static int onBlock(void* self, void* data, int32_t bytes)
    {
        auto& me = *static_cast<WavPackTrackEncoder*>(self);
        const auto* begin = static_cast<const uint8_t*>(data);
        // The first block is the one that arrives while the file is still empty; it is copied
        // once.
        if (me.file_.size() == 0 && me.firstBlock_.empty())
            me.firstBlock_.assign(begin, begin + bytes);
        // Returning 0 tells libwavpack the write failed, which makes its pack or flush call fail.
        return me.file_.write(data, static_cast<size_t>(bytes)) ? 1 : 0;
    }

    struct Close {
        void operator()(WavpackContext* context) const { WavpackCloseFile(context); }
    };

    OutputFile& file_;
    unsigned channels_;
    std::unique_ptr<WavpackContext, Close> owned_;
    // Declared after owned_, so it is initialised from an already-set owned_.
    WavpackContext* context_;
    std::vector<int32_t> wide_;
    std::vector<uint8_t> firstBlock_;
};

} // namespace

std::unique_ptr<TrackEncoder> makeWavPackEncoder(
    const EncodeSettings& settings, const PcmFormat& format, OutputFile& file)
{
    return std::make_unique<WavPackTrackEncoder>(settings, format, file);
}

} // namespace vlr
