/*
 * Reads, saves and plans rips from the ripping settings. ReadRipSettings starts from the struct's
 * defaults and the engine's own mode, offset and hidden-track options, then lets each stored value
 * that passes its check replace them. WriteRipSettings stores all seven fields. PlanRip maps a rip
 * kind and these settings to the engine's disc format, quality and read options, and decides
 * whether the per-track commands suffice.
 */
#include "RipSettings.h"

#include "Base.h"
#include "vlr_dll.h"

#include <cstdlib>

namespace {

// Changes out only when the stored value exists and lies in low..high inclusive, so the caller's
// earlier value survives otherwise: a stored FlacLevel of 12 leaves flacLevel at 5.
bool readInRange(int32_t& out, const char* name, int32_t low, int32_t high)
{
    int32_t number = 0;
    if (!ReadNumber(number, name) || number < low || number > high)
        return false;
    out = number;
    return true;
}

// The engine's own setting as a number; fallback when it has none.
int32_t engineNumber(const char* key, int32_t fallback)
{
    char text[32] = {};
    if (!VLRDLL_Verify_GetOption(key, text, sizeof text))
        return fallback;
    const QString value = QString::fromLatin1(text);
    // The three words map to the read-mode constants; any other text must parse as an integer, so
    // "6" gives 6 and "abc" gives the fallback.
    if (value == QStringLiteral("burst"))
        return VLR_READ_BURST;
    if (value == QStringLiteral("secure"))
        return VLR_READ_SECURE;
    if (value == QStringLiteral("verify"))
        return VLR_READ_VERIFY;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

} // namespace

RipSettings ReadRipSettings()
{
    RipSettings s;
    // Engine options are read first so that the stored values read below override them.
    s.readMode = engineNumber("mode", VLR_READ_VERIFY);
    s.readOffset = engineNumber("offset", 0);
    s.hiddenTrack = engineNumber("hidden_track", 0) != 0;
    int32_t format = 0;
    if (readInRange(format, kRipFormatValue, 0, 2))
        s.format = static_cast<RipFormat>(format);
    readInRange(s.vbrQuality, kVbrQualityValue, 0, 9);
    readInRange(s.flacLevel, kFlacLevelValue, 0, 8);
    int32_t parallel = 1;
    // Any stored number counts here, with no range check: only zero turns parallel encoding off.
    if (ReadNumber(parallel, kParallelValue))
        s.parallel = parallel != 0;
    readInRange(s.readMode, kReadModeValue, VLR_READ_BURST, VLR_READ_VERIFY);
    // Offsets from -2939 to 2939 samples are taken.
    readInRange(s.readOffset, kReadOffsetValue, -kMaxReadOffset, kMaxReadOffset);
    int32_t hidden = 0;
    if (ReadNumber(hidden, kHiddenTrackValue))
        s.hiddenTrack = hidden != 0;
    return s;
}

void WriteRipSettings(const RipSettings& s)
{
    WriteNumber(static_cast<int32_t>(s.format), kRipFormatValue);
    WriteNumber(s.vbrQuality, kVbrQualityValue);
    WriteNumber(s.flacLevel, kFlacLevelValue);
    WriteNumber(s.parallel ? 1 : 0, kParallelValue);
    WriteNumber(s.readMode, kReadModeValue);
    WriteNumber(s.readOffset, kReadOffsetValue);
    WriteNumber(s.hiddenTrack ? 1 : 0, kHiddenTrackValue);
}

RipPlan PlanRip(RipKind kind, const RipSettings& s)
{
    RipPlan plan;
    plan.readMode = s.readMode;
    plan.readOffset = s.readOffset;
    // Parallel asks for 0, one encoder per core; otherwise exactly one.
    plan.jobs = s.parallel ? 0 : 1;
    plan.hiddenTrack = s.hiddenTrack;
    switch (kind) {
    case RipKind::Wav:
        plan.discFormat = VLR_DISC_FORMAT_WAV;
        break;
    case RipKind::Flac:
        plan.discFormat = VLR_DISC_FORMAT_FLAC;
        plan.quality = s.flacLevel;
        break;
    case RipKind::Mp3:
        // Any format other than Mp3Vbr, FLAC included, gives constant bit rate MP3, whose quality
        // 0 stands for the global bit rate.
        plan.discFormat = s.format == RipFormat::Mp3Vbr ? VLR_DISC_FORMAT_MP3_VBR : VLR_DISC_FORMAT_MP3_CBR;
        plan.quality = s.format == RipFormat::Mp3Vbr ? s.vbrQuality : 0;
        break;
    }
    const bool plainFormat
        = plan.discFormat == VLR_DISC_FORMAT_WAV || plan.discFormat == VLR_DISC_FORMAT_MP3_CBR;
    // The per-track path needs every condition at once: WAV, no parallel, burst, offset 0 and no
    // hidden track stays per-track, while offset 6 switches to the whole disc. With the default
    // parallel=true, PlanRip gives wholeDisc true.
    plan.wholeDisc = !(
        plainFormat && !s.parallel && s.readMode == VLR_READ_BURST && s.readOffset == 0 && !s.hiddenTrack);
    return plan;
}
