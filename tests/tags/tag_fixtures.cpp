/*
 * Builds the audio fixtures for the tag tests. writeWav renders one second of a stereo tone
 * through libsndfile. The MP3, FLAC and WavPack writers first write that WAV next to the target as
 * path plus ".source.wav", then run an external encoder on it through testsupport::run, and throw
 * std::runtime_error when it exits nonzero. wavSamples reads a file's samples back so tests can
 * compare them, and tinyPng returns fixed bytes for cover fields.
 */
#include "tag_fixtures.h"

#include "test_support.h"

#include <cmath>
#include <sndfile.h>
#include <stdexcept>

namespace tags_test {

void writeWav(const std::string& path)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        throw std::runtime_error("libsndfile cannot write " + path);
    // 2 * 44100 interleaved values make 44100 stereo frames, which is the count passed to
    // sf_writef_short below.
    std::vector<int16_t> samples(2 * 44100);
    for (size_t i = 0; i < samples.size(); i += 2) {
        // The index steps by two, so each channel's phase advances by twice its factor per frame.
        // An amplitude of 8000 stays well inside the int16 range.
        samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.02));
        samples[i + 1] = static_cast<int16_t>(8000 * std::sin(i * 0.03));
    }
    sf_writef_short(f, samples.data(), 44100);
    sf_close(f);
}

void writeMp3(const std::string& path)
{
    const std::string wav = path + ".source.wav";
    writeWav(wav);
    if (testsupport::run("lame --silent -t -b 128 '" + wav + "' '" + path + "'") != 0)
        throw std::runtime_error("lame failed");
}

void writeFlac(const std::string& path)
{
    const std::string wav = path + ".source.wav";
    writeWav(wav);
    if (testsupport::run("flac -s -f -o '" + path + "' '" + wav + "'") != 0)
        throw std::runtime_error("flac failed");
}

void writeWavPack(const std::string& path)
{
    const std::string wav = path + ".source.wav";
    writeWav(wav);
    if (testsupport::run("wavpack -q -y '" + wav + "' -o '" + path + "'") != 0)
        throw std::runtime_error("wavpack failed");
}

std::vector<int16_t> wavSamples(const std::string& path)
{
    SF_INFO info {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);
    // Shrinks the vector to what was actually read, so a short read leaves no trailing zero
    // samples.
    samples.resize(static_cast<size_t>(read * info.channels));
    return samples;
}

std::vector<uint8_t> tinyPng()
{
    return { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0,
        0, 1, 8, 2, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE };
}

} // namespace tags_test
