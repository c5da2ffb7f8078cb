#include "pipeline/encode_settings.h"

namespace vlr {

const char* fileExtension(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Wav:
        return ".wav";
    case OutputFormat::Mp3Cbr:
    case OutputFormat::Mp3Vbr:
        return ".mp3";
    case OutputFormat::Flac:
        return ".flac";
    case OutputFormat::None:
        return "";
    }
    return "";
}

std::string checkSettings(const EncodeSettings& settings)
{
    switch (settings.format) {
    case OutputFormat::Wav:
    case OutputFormat::None:
        return {};
    case OutputFormat::Mp3Cbr:
        return settings.bitRate >= 8 && settings.bitRate <= 320 ? ""
                                                                : "the MP3 bit rate must be 8-320 kbit/s";
    case OutputFormat::Mp3Vbr:
        return settings.vbrQuality >= 0 && settings.vbrQuality <= 9 ? "" : "the VBR preset must be 0-9";
    case OutputFormat::Flac:
        return settings.flacLevel >= 0 && settings.flacLevel <= 8 ? "" : "the FLAC level must be 0-8";
    }
    return "unknown output format";
}

} // namespace vlr
