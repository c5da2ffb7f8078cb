// One track of an audio CD ripped to a file, with what the caller needs to tell the user: how it ended,
// how many sectors could not be read, and why it failed.
#pragma once

#include "common/output_file.h"
#include "vlr_dll.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vlr {

enum class RipFormat { Mp3, Wav };

struct TrackRipRequest {
    DriveLetter drive = 0;
    uint32_t track = 0;
    std::string path;
    RipFormat format = RipFormat::Wav;
    bool overwrite = false; // replace a regular file of that name
    // The percentage of the track done, after each sector; false stops the rip.
    std::function<bool(uint32_t percent)> progress;
};

enum class RipStatus {
    Done, // every sector reached the file (unreadable ones as silence)
    Failed, // nothing new is at the path: what was there before stays
    // The file holds what was done before the stop, its header's sizes true; where a file of that name was
    // there before, that earlier file stays instead.
    Cancelled,
};

struct TrackRipOutcome {
    RipStatus status = RipStatus::Failed;
    uint32_t sectors = 0; // the track's length
    uint32_t unreadableSectors = 0; // written as silence
    std::string error; // why it failed, for the user
};

TrackRipOutcome ripTrack(const TrackRipRequest& request);

// "Unable to create|write <path>: <reason>" for a rip's file that failed.
std::string fileFailure(const OutputFile& file);

// The end of a rip's file: finished, then placed; a stopped rip's part only where no file was before (then
// it goes). False with the reason in `error`.
bool placeRipFile(OutputFile& file, bool cancelled, std::string& error);

// The rips of the original exports: any file of that name replaced, the reasons of a failure and
// the unreadable sectors told on stderr; 1 when the track was done, else 0.
int32_t ripTrackToWav(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress);
int32_t ripTrackToMp3(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress);

} // namespace vlr
