/*
 * Writes a generated stream of little-endian 16-bit stereo sectors to one of three file kinds.
 * openSink picks the kind from the Container value. Each sink then takes write calls in order and
 * needs one close at the end. BinSink copies the bytes as they come. WaveSink writes a 44-byte
 * header first and then copies the bytes. FlacSink turns each byte pair into a sample and hands
 * whole stereo frames to libFLAC's stream encoder. The WAVE and FLAC sinks take the total byte
 * count up front, because their headers state the length before any audio is written.
 */
#include "audio_sink.h"

#include "file_writer.h"

#include <FLAC/stream_encoder.h>

#include <stdexcept>
#include <vector>

namespace discgen {

namespace {

class BinSink final : public SectorSink {
public:
    explicit BinSink(const std::string& path)
        : out_(path)
    { }
    void write(const uint8_t* data, size_t size) override { out_.write(data, size); }
    void close() override { out_.close(); }

protected:
    FileWriter out_;
};

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The plain 44-byte header: PCM, 2 channels, 44100 Hz, 16 bits.
class WaveSink final : public SectorSink {
public:
    WaveSink(const std::string& path, uint64_t bytes)
        : out_(path)
    {
        // Both the RIFF size (36 + bytes) and the data size are 32-bit fields, so anything above
        // 0xFFFFFFFF - 36 would wrap.
        if (bytes > 0xFFFFFFFFu - 36)
            throw std::runtime_error(path + ": too long for a WAVE file");
        uint8_t h[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
            1, 0, 2, 0 };
        // RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
        // the audio.
        put32(h + 4, static_cast<uint32_t>(36 + bytes));
        put32(h + 24, 44100);
        // Byte rate is 44100 frames a second times 4 bytes a frame (2 channels of 16 bits); h[32]
        // is the 4-byte block alignment and h[34] the bit depth.
        put32(h + 28, 44100 * 4);
        h[32] = 4;
        h[34] = 16;
        h[36] = 'd';
        h[37] = 'a';
        h[38] = 't';
        h[39] = 'a';
        put32(h + 40, static_cast<uint32_t>(bytes));
        out_.write(h, sizeof h);
    }
    void write(const uint8_t* data, size_t size) override { out_.write(data, size); }
    void close() override { out_.close(); }

private:
    FileWriter out_;
};

class FlacSink final : public SectorSink {
public:
    FlacSink(const std::string& path, uint64_t bytes)
        : path_(path)
        , encoder_(FLAC__stream_encoder_new())
    {
        if (!encoder_)
            throw std::runtime_error("no memory for a FLAC encoder");
        FLAC__stream_encoder_set_channels(encoder_, 2);
        FLAC__stream_encoder_set_bits_per_sample(encoder_, 16);
        FLAC__stream_encoder_set_sample_rate(encoder_, 44100);
        FLAC__stream_encoder_set_compression_level(encoder_, 5);
        // The estimate counts stereo frames, 4 bytes each, so 2352 bytes (one sector) give 588.
        FLAC__stream_encoder_set_total_samples_estimate(encoder_, bytes / 4);
        if (FLAC__stream_encoder_init_file(encoder_, path.c_str(), nullptr, nullptr)
            != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            // A constructor that throws never runs the destructor, so the encoder is freed here by
            // hand.
            FLAC__stream_encoder_delete(encoder_);
            throw std::runtime_error("cannot create " + path);
        }
    }
    ~FlacSink() override { FLAC__stream_encoder_delete(encoder_); }
    // A copy would share the encoder pointer and free it twice.
    FlacSink(const FlacSink&) = delete;
    FlacSink& operator=(const FlacSink&) = delete;

    void write(const uint8_t* data, size_t size) override
    {
        // Each sample is two bytes, low byte first; the int16_t cast restores the sign, so bytes
        // 0xFF 0xFF give -1.
        samples_.resize(size / 2);
        for (size_t i = 0; i < samples_.size(); ++i)
            samples_[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
        // The count passed is frames per channel, half the interleaved samples, so 2352 bytes give
        // 1176 samples and 588 frames.
        if (!FLAC__stream_encoder_process_interleaved(
                encoder_, samples_.data(), static_cast<uint32_t>(samples_.size() / 2)))
            throw std::runtime_error("cannot encode " + path_);
    }
    void close() override
    {
        // Finishing flushes the last block to the file; skipping close leaves the FLAC file
        // incomplete.
        if (!FLAC__stream_encoder_finish(encoder_))
            throw std::runtime_error("cannot finish " + path_);
    }

private:
    std::string path_;
    FLAC__StreamEncoder* encoder_;
    std::vector<FLAC__int32> samples_;
};

} // namespace

std::unique_ptr<SectorSink> openSink(const std::string& path, Container container, uint64_t bytes)
{
    switch (container) {
    case Container::Wave:
        return std::make_unique<WaveSink>(path, bytes);
    case Container::Flac:
        return std::make_unique<FlacSink>(path, bytes);
    // Container::Bin, and any other value, gets a raw copy of the bytes.
    default:
        return std::make_unique<BinSink>(path);
    }
}

} // namespace discgen
