/*
 * Maps output formats to file extensions and checks each format's quality value against its range.
 * It also turns the export's numeric format and quality codes into EncodeSettings. setQuality and
 * settingsFromCode write to the caller's settings only after checkSettings accepts a changed copy,
 * so a rejected value leaves those settings as they were. Formats whose encoders are left out of a
 * build, per VELLORA_OGG_ENCODERS and VELLORA_WAVPACK_ENCODER, are refused by both checkSettings
 * and outputFormatFromCode.
 */
#include "pipeline/encode_settings.h"

#include <algorithm>
#include <iterator>

namespace vlr {

// MP3 CBR and VBR share one extension, which is why two MP3 formats cannot be written beside each
// other. The return after the switch covers a value outside the enumerators.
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
    case OutputFormat::Opus:
        return ".opus";
    case OutputFormat::Vorbis:
        return ".ogg";
    case OutputFormat::WavPack:
        return ".wv";
    case OutputFormat::None:
        return "";
    }
    return "";
}

// Checks only the field of the chosen format and ignores the others. WAV and None have nothing to
// check.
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
    case OutputFormat::Opus:
    case OutputFormat::Vorbis:
        // The build check comes before the range check, so a build without these encoders refuses
        // any Opus or Vorbis settings with this message.
        if (!VELLORA_OGG_ENCODERS)
            return "this build writes no Opus or Ogg Vorbis files";
        if (settings.format == OutputFormat::Opus)
            return settings.opusBitRate >= 6 && settings.opusBitRate <= 512
                ? ""
                : "the Opus bit rate must be 6-512 kbit/s";
        return settings.vorbisQuality >= 0 && settings.vorbisQuality <= 10
            ? ""
            : "the Vorbis quality must be 0-10";
    case OutputFormat::WavPack:
        if (!VELLORA_WAVPACK_ENCODER)
            return "this build writes no WavPack files";
        return settings.wavpackLevel >= 0 && settings.wavpackLevel <= 3 ? ""
                                                                        : "the WavPack level must be 0-3";
    }
    return "unknown output format";
}

// The code is an index into kFormats: code 4 gives None, accepted only with allowNone; code 7
// gives WavPack; -1 and 8 are refused. format is written only on success.
bool outputFormatFromCode(int code, bool allowNone, OutputFormat& format)
{
    // The codes' order: WAV, MP3 CBR, MP3 VBR, FLAC, none, Opus, Vorbis, WavPack.
    static const OutputFormat kFormats[]
        = { OutputFormat::Wav, OutputFormat::Mp3Cbr, OutputFormat::Mp3Vbr, OutputFormat::Flac,
              OutputFormat::None, OutputFormat::Opus, OutputFormat::Vorbis, OutputFormat::WavPack };
    if (code < 0 || code >= static_cast<int>(std::size(kFormats)))
        return false;
    if (kFormats[code] == OutputFormat::None && !allowNone)
        return false;
    if ((kFormats[code] == OutputFormat::Opus || kFormats[code] == OutputFormat::Vorbis)
        && !VELLORA_OGG_ENCODERS)
        return false;
    if (kFormats[code] == OutputFormat::WavPack && !VELLORA_WAVPACK_ENCODER)
        return false;
    format = kFormats[code];
    return true;
}

// Changes a copy. WAV has no quality, so it fails; None succeeds and changes nothing.
bool setQuality(EncodeSettings& settings, int value)
{
    EncodeSettings changed = settings;
    switch (settings.format) {
    case OutputFormat::Mp3Cbr:
        changed.bitRate = value;
        break;
    case OutputFormat::Mp3Vbr:
        changed.vbrQuality = value;
        break;
    case OutputFormat::Flac:
        changed.flacLevel = value;
        break;
    case OutputFormat::Opus:
        changed.opusBitRate = value;
        break;
    case OutputFormat::Vorbis:
        changed.vorbisQuality = value;
        break;
    case OutputFormat::WavPack:
        changed.wavpackLevel = value;
        break;
    case OutputFormat::None:
        return true; // nothing is written, nothing to set
    case OutputFormat::Wav:
        return false;
    }
    // A value out of range, such as FLAC level 9, fails here and settings are left untouched.
    if (!checkSettings(changed).empty())
        return false;
    settings = changed;
    return true;
}

bool writesMp3(const EncodeSettings& settings, const std::vector<EncodeSettings>& also)
{
    const auto mp3 = [](const EncodeSettings& s) {
        return s.format == OutputFormat::Mp3Cbr || s.format == OutputFormat::Mp3Vbr;
    };
    return mp3(settings) || std::any_of(also.begin(), also.end(), mp3);
}

// Starts from the defaults, so code 3 with quality -1 gives FLAC level 5. None is refused here,
// and WAV with a quality of 0 or more fails because setQuality refuses WAV.
bool settingsFromCode(int code, int quality, EncodeSettings& settings)
{
    EncodeSettings chosen;
    if (!outputFormatFromCode(code, false, chosen.format))
        return false;
    if (quality >= 0 && !setQuality(chosen, quality))
        return false;
    settings = chosen;
    return true;
}

} // namespace vlr
