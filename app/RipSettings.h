// The settings of ripping, one value each in the settings store:
//   "RipFormat"        number: 0 MP3 constant bit rate (the default), 1 MP3 variable bit rate, 2 FLAC
//   "VbrQuality"       number: LAME's VBR preset 0 (best) .. 9 (smallest), default 2
//   "FlacLevel"        number: FLAC compression level 0 .. 8, default 5
//   "ParallelEncoding" number: 1 (the default) encodes tracks on every core while the next is read
//   "ReadMode"         number: VLR_READ_ burst/secure/verify, default the engine's own
//   "ReadOffset"       number: the drive's read offset in samples, default the engine's own
//   "HiddenTrack"      number: 1 rips audio hidden before track 1 as track 0; default the engine's own (off)
// The constant bit rate stays the engine's global option ("MP3BitRate").
#pragma once

#include <QString>

#include <cstdint>

enum class RipFormat : int32_t { Mp3Cbr = 0, Mp3Vbr = 1, Flac = 2 };

struct RipSettings {
    RipFormat format = RipFormat::Mp3Cbr;
    int32_t vbrQuality = 2;
    int32_t flacLevel = 5;
    bool parallel = true;
    int32_t readMode = 2; // VLR_READ_VERIFY unless the engine says otherwise
    int32_t readOffset = 0;
    bool hiddenTrack = false;
};

inline constexpr const char* kRipFormatValue = "RipFormat";
inline constexpr const char* kVbrQualityValue = "VbrQuality";
inline constexpr const char* kFlacLevelValue = "FlacLevel";
inline constexpr const char* kParallelValue = "ParallelEncoding";
inline constexpr const char* kReadModeValue = "ReadMode";
inline constexpr const char* kReadOffsetValue = "ReadOffset";
inline constexpr const char* kHiddenTrackValue = "HiddenTrack";

// The read offsets the engine takes, in samples.
inline constexpr int32_t kMaxReadOffset = 2939;

// The engine's defaults for what the store lacks; stored values out of range count as missing.
RipSettings ReadRipSettings();
// Saves all seven; raises ERegistryException when the store does not take them.
void WriteRipSettings(const RipSettings& settings);

// What kind of file a rip command makes.
enum class RipKind : int32_t { Mp3 = 0, Wav = 1, Flac = 2 };

// How a rip runs: the per-track commands one track after the other (the program's first way), or the
// whole-disc rip with its encoders on every core, checksums and database check.
struct RipPlan {
    bool wholeDisc = false;
    int32_t discFormat = 0; // VLR_DISC_FORMAT_
    int32_t quality = 0; // the format's one setting; 0 with CBR: the global bit rate
    uint32_t jobs = 0; // 0: one encoder per core
    int32_t readMode = 0;
    int32_t readOffset = 0;
    bool hiddenTrack = false;
};

// Only MP3 at a constant rate and WAV, read once without an offset or hidden track and encoded one after
// the other, keep the per-track commands; everything else needs the whole-disc rip.
RipPlan PlanRip(RipKind kind, const RipSettings& settings);
