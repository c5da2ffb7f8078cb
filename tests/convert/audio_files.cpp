/*
 * Fixture helpers for the conversion tests write WAV files through libsndfile, either sine tones
 * or given float samples, and read them back as 16-bit samples. decodeMp3 decodes an MP3 with
 * mpg123 into interleaved 16-bit samples, along with rate, channels, bitrate and mode; rms
 * measures signal level. StderrCapture points file descriptor 2 at a temporary file from
 * construction until restore, and text returns what was captured.
 */
#include "audio_files.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace convert_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

void writeAll(const std::string& path, int format, int channels, int rate, const std::vector<float>& samples)
{
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write fixture " + path + ": " + sf_strerror(nullptr));
    // Integer division drops any trailing samples that do not fill a frame, and the check below
    // then only requires whole frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    if (sf_close(file) != 0 || written != frames)
        throw std::runtime_error("cannot write fixture " + path);
}

} // namespace

void writeToneWav(
    const std::string& path, int format, int channels, int rate, int64_t frames, double amplitude)
{
    // Samples are interleaved, and channel c gets a tone at 440 + 220·c Hz, so in stereo the left
    // channel is 440 Hz and the right is 660 Hz.
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c]
                = static_cast<float>(amplitude * std::sin(2 * kPi * (440.0 + 220.0 * c) * i / rate));
    writeAll(path, format, channels, rate, samples);
}

void writeFloatWav(const std::string& path, int channels, int rate, const std::vector<float>& samples)
{
    writeAll(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, samples);
}

Decoded decodeMp3(const std::string& path)
{
    Decoded out;
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h)
        return out;
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clearing all output formats and then allowing only signed 16-bit at the listed rates
    // guarantees the buffer can be read as int16_t.
    mpg123_format_none(h);
    for (const long rate : { 8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L })
        mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        std::vector<unsigned char> buffer(1 << 16);
        for (;;) {
            size_t bytes = 0;
            const int rc = mpg123_read(h, buffer.data(), buffer.size(), &bytes);
            const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
            // Bytes are appended before rc is examined, because a read that reports a new format
            // or the end may still have delivered data.
            out.samples.insert(out.samples.end(), s, s + bytes / 2);
            if (rc == MPG123_NEW_FORMAT) {
                int encoding = 0;
                mpg123_getformat(h, &out.rate, &out.channels, &encoding);
                mpg123_frameinfo info {};
                if (mpg123_info(h, &info) == MPG123_OK) {
                    out.bitrate = info.bitrate;
                    out.mode = info.mode;
                }
            } else if (rc == MPG123_DONE) {
                // Reaching the end counts as success only if a format was seen, meaning channels
                // was set.
                out.ok = out.channels > 0;
                break;
            } else if (rc != MPG123_OK) {
                // Any other return code stops decoding with ok left false.
                break;
            }
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    return out;
}

WavData readWav(const std::string& path)
{
    WavData out;
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return out;
    out.channels = info.channels;
    out.rate = info.samplerate;
    out.format = info.format;
    out.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    // sf_readf_short converts whatever the file holds into 16-bit samples, so ok means that every
    // frame was read.
    out.ok = sf_readf_short(file, out.samples.data(), info.frames) == info.frames;
    sf_close(file);
    return out;
}

double rms(const std::vector<int16_t>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const int16_t s : samples)
        sum += static_cast<double>(s) * s;
    // For example, the samples {3, -4} give sqrt((9 + 16) / 2), about 3.54.
    return std::sqrt(sum / samples.size());
}

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/vellora-stderr-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    path_ = name;
    // Flushing first sends anything already buffered to the real stderr, not into the capture.
    std::fflush(stderr);
    saved_ = dup(2);
    // After dup2, fd 2 refers to the temporary file, so the original fd can be closed, while
    // saved_ keeps the real stderr for restore.
    dup2(fd, 2);
    ::close(fd);
}

StderrCapture::~StderrCapture()
{
    restore();
    unlink(path_.c_str());
}

void StderrCapture::restore()
{
    // restored_ makes restore run only once, so text, which calls it, ends the capture, and the
    // destructor's call does nothing more.
    if (restored_)
        return;
    std::fflush(stderr);
    dup2(saved_, 2);
    ::close(saved_);
    restored_ = true;
}

std::string StderrCapture::text()
{
    restore();
    // The file is read after restore, so everything flushed into it during the capture is
    // included.
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace convert_test
