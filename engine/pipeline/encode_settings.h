// The output format of a rip or a conversion and its quality settings.
#pragma once

#include <string>
#include <vector>

namespace vlr {

// None: the audio is read (and checksummed by an observer) but no file is written.
enum class OutputFormat { Wav, Mp3Cbr, Mp3Vbr, Flac, None, Opus, Vorbis, WavPack };

struct EncodeSettings {
    OutputFormat format = OutputFormat::Wav;
    int bitRate = 128; // Mp3Cbr, kbit/s
    int vbrQuality = 2; // Mp3Vbr: 0 (largest, best) .. 9 (smallest)
    int flacLevel = 5; // Flac: 0 (fastest) .. 8 (smallest)
    bool flacVerify = true; // Flac: the encoder decodes what it wrote and compares
    int opusBitRate = 160; // Opus, kbit/s: 6 .. 256 per channel
    int vorbisQuality = 5; // Vorbis: 0 (smallest) .. 10 (best), libvorbis's -q
    int wavpackLevel = 1; // WavPack: 0 fast, 1 normal, 2 high, 3 very high (smaller, slower)
};

// The format of an export's VLR_DISC_FORMAT_ code; false for a code that names none. None only where
// allowNone (a verified rip may write no files).
bool outputFormatFromCode(int code, bool allowNone, OutputFormat& format);
// The export's one quality value set into the field of the settings' format (MP3 bit rate or preset,
// FLAC level, Opus bit rate, Vorbis quality, WavPack level); false when the format has no quality or the
// value is out of range (settings unchanged).
bool setQuality(EncodeSettings& settings, int value);
// The settings of the code's format (never none) with its quality set as setQuality does; a negative
// quality keeps the format's default. False for a code that names no format or a quality out of range.
bool settingsFromCode(int code, int quality, EncodeSettings& settings);

// Whether MP3 (CBR or VBR) is among the formats.
bool writesMp3(const EncodeSettings& settings, const std::vector<EncodeSettings>& also);

// ".wav", ".mp3", ".flac", ".opus", ".ogg" or ".wv".
const char* fileExtension(OutputFormat format);
// Empty when the settings are usable, else why not.
std::string checkSettings(const EncodeSettings& settings);

} // namespace vlr
