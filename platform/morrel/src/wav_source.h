// A WAV file read through libsndfile: any sample format it decodes, mono or stereo, any rate.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

namespace morrel {

class WavSource {
public:
    // Opens and checks the file; throws ConvertError naming the reason when it cannot be encoded.
    explicit WavSource(std::string path);
    WavSource(const WavSource&) = delete;
    WavSource& operator=(const WavSource&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    uint64_t frames() const { return static_cast<uint64_t>(info_.frames); }
    // 8- and 16-bit integer formats (and the companded ones) fit 16-bit samples without loss;
    // the others are read as float so that nothing is truncated.
    bool fitsShort() const { return fitsShort_; }

    // Fill the buffer with up to count sample frames, interleaved; returns the frames read, 0 at the end.
    // A file that ends before its announced length throws.
    uint64_t read(short* buffer, uint64_t count);
    uint64_t read(float* buffer, uint64_t count);

private:
    uint64_t checked(sf_count_t got, uint64_t asked);

    std::string path_;
    SF_INFO info_ {};
    struct Close {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };
    std::unique_ptr<SNDFILE, Close> file_;
    bool fitsShort_ = false;
    uint64_t read_ = 0;
};

} // namespace morrel
