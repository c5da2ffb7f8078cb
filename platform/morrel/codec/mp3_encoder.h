// One LAME encoding stream with an Info tag at the end: constant bit rate (joint stereo for two channels),
// or one of LAME's variable-bit-rate presets.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct lame_global_struct;

namespace morrel {

class Mp3Encoder {
public:
    // Throws std::runtime_error when LAME refuses the settings.
    Mp3Encoder(int channels, int sampleRate, int kbps);
    // Variable bit rate at LAME's preset 0 (largest) .. 9 (smallest), as its -V option.
    struct Vbr {
        int quality = 2;
    };
    Mp3Encoder(int channels, int sampleRate, Vbr vbr);
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    // Interleaved sample frames in; the MP3 bytes they completed out (valid until the next call).
    std::span<const unsigned char> encode(const short* frames, int count);
    // Floats in -1..1; the samples are made safe for LAME in place (NaN and infinity to 0, clamped).
    std::span<const unsigned char> encode(float* frames, int count);
    // The last frames.
    std::span<const unsigned char> flush();
    // The finished Info tag, which replaces the empty frame LAME put at the start of the stream.
    std::span<const unsigned char> infoTag();

private:
    void start(int sampleRate, int kbps, const Vbr* vbr);
    std::span<const unsigned char> result(int bytes, const char* what);
    void reserve(int frames);

    struct Close {
        void operator()(lame_global_struct* lame) const;
    };
    std::unique_ptr<lame_global_struct, Close> owner_;
    lame_global_struct* lame_ = nullptr;
    int channels_;
    std::vector<unsigned char> buffer_;
};

} // namespace morrel
