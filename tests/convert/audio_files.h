// Fixtures and probes of the conversion tests: WAV files written with libsndfile, MP3 files decoded
// with libmpg123 at their own format, and the diagnostics a call leaves on stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace convert_test {

// A tone of `frames` sample frames in any libsndfile WAV format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
// Channels differ in pitch so that a swap would show. Amplitude is a fraction of full scale.
void writeToneWav(
    const std::string& path, int format, int channels, int rate, int64_t frames, double amplitude = 0.5);
// Float samples exactly as given, interleaved, in a 32-bit float WAV.
void writeFloatWav(const std::string& path, int channels, int rate, const std::vector<float>& samples);

struct Decoded {
    long rate = 0;
    int channels = 0;
    int bitrate = 0; // kbit/s of the first frame
    int mode = -1; // mpg123_mode of the first frame
    bool ok = false;
    std::vector<int16_t> samples; // interleaved, at the file's own rate and channels
    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};
// Decodes with libmpg123, gapless, at the stream's own rate and channel count.
Decoded decodeMp3(const std::string& path);

struct WavData {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<int16_t> samples;
};
WavData readWav(const std::string& path);

double rms(const std::vector<int16_t>& samples);

// Redirects file descriptor 2 to a file while it lives; text() gives what was written.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    std::string text();

private:
    int saved_ = -1;
    std::string path_;
    bool restored_ = false;
    void restore();
};

} // namespace convert_test
