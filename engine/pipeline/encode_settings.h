// The output format of a rip or a conversion and its quality settings.
#pragma once

#include <string>

namespace vlr {

// None: the audio is read (and checksummed by an observer) but no file is written.
enum class OutputFormat { Wav, Mp3Cbr, Mp3Vbr, Flac, None };

struct EncodeSettings {
    OutputFormat format = OutputFormat::Wav;
    int bitRate = 128; // Mp3Cbr, kbit/s
    int vbrQuality = 2; // Mp3Vbr: 0 (largest, best) .. 9 (smallest)
    int flacLevel = 5; // Flac: 0 (fastest) .. 8 (smallest)
    bool flacVerify = true; // Flac: the encoder decodes what it wrote and compares
};

// ".wav", ".mp3" or ".flac".
const char* fileExtension(OutputFormat format);
// Empty when the settings are usable, else why not.
std::string checkSettings(const EncodeSettings& settings);

} // namespace vlr
