// Audio files for the tag tests: a short WAV from libsndfile, and MP3 and FLAC made from it by the lame
// and flac programs; a full tag set that exercises every field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tags_test {

// One second of a stereo tone, 16-bit 44.1 kHz.
void writeWav(const std::string& path);
// The WAV encoded by `lame -t` (no Info frame, so the file is nothing but audio frames).
void writeMp3(const std::string& path);
void writeFlac(const std::string& path);
void writeWavPack(const std::string& path); // through the wavpack program

// Interleaved 16-bit samples as libsndfile reads them; empty when it cannot open the file.
std::vector<int16_t> wavSamples(const std::string& path);

// A PNG signature and header: enough for a reader to take it as a PNG.
std::vector<uint8_t> tinyPng();

} // namespace tags_test
