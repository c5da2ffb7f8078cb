// What the rip tests compare against: a generated disc's own bytes and the lame command line.
#pragma once

#include "discgen.h"
#include "test_support.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace riptest {

// The bytes of track `track` (from 1) as the image holds them, sector after sector.
inline std::vector<uint8_t> trackBytes(const discgen::Image& image, int track)
{
    const uint32_t start = image.trackStart[track - 1];
    const uint32_t end
        = track < static_cast<int>(image.trackStart.size()) ? image.trackStart[track] : image.leadout;
    std::vector<uint8_t> bytes((end - start) * size_t(discgen::kSectorSize));
    for (uint32_t s = start; s < end; ++s)
        discgen::expectedSector(image, s, bytes.data() + (s - start) * size_t(discgen::kSectorSize));
    return bytes;
}

// A CD-audio WAV file of pcm, its header written out field by field.
inline void writeWav(const std::string& path, const std::vector<uint8_t>& pcm)
{
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    std::string file = "RIFF";
    le(file, static_cast<uint32_t>(pcm.size() + 36), 4);
    file += "WAVEfmt ";
    le(file, 16, 4);
    le(file, 1, 2);
    le(file, 2, 2);
    le(file, 44100, 4);
    le(file, 176400, 4);
    le(file, 4, 2);
    le(file, 16, 2);
    file += "data";
    le(file, static_cast<uint32_t>(pcm.size()), 4);
    file.append(reinterpret_cast<const char*>(pcm.data()), pcm.size());
    testsupport::writeFile(path, file);
}

// What `lame` makes of pcm with the settings a rip must match, or an empty vector when it failed.
inline std::vector<uint8_t> lameReference(
    const std::string& dir, const std::vector<uint8_t>& pcm, int bitRate)
{
    const std::string wav = dir + "/reference.wav", mp3 = dir + "/reference.mp3";
    writeWav(wav, pcm);
    const std::string command = "lame --quiet -b " + std::to_string(bitRate)
        + " -m j -q 2 --nores -t --noreplaygain '" + wav + "' '" + mp3 + "'";
    if (testsupport::run(command) != 0)
        return {};
    return testsupport::readFile(mp3);
}

// The bit rate in kbit/s of the MPEG-1 Layer III frame that starts the data, or 0.
inline int firstFrameBitRate(const std::vector<uint8_t>& mp3)
{
    static const int kRates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    if (mp3.size() < 4 || mp3[0] != 0xFF || (mp3[1] & 0xFE) != 0xFA)
        return 0;
    return kRates[mp3[2] >> 4];
}

} // namespace riptest
