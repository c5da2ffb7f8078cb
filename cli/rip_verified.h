// rip --mode / --offset: the tracks ripped through the engine's verified rip, with a per-track
// verification summary, a log and a cue sheet in the output folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cli {

class RipMetadata;

// A track whose file could not be written, found before anything was read.
struct RefusedTrack {
    uint32_t track = 0;
    std::string path;
    std::string why;
};

struct VerifiedRipPlan {
    char drive = 0;
    std::vector<uint32_t> tracks;
    std::vector<std::string> paths; // one per track
    int32_t format = 0; // VLR_DISC_FORMAT_
    int quality = -1; // -1: the format's default
    unsigned jobs = 0;
    bool overwrite = false;
    std::string mode; // burst|secure|verify; empty: the engine's setting
    bool offsetGiven = false;
    int32_t offset = 0;
    std::string out; // the folder for rip.log and rip.cue
    RipMetadata* meta = nullptr; // titles for the cue sheet and the files' tags
    uint32_t tagFlags = 0; // VLR_TAG_
    std::string logPath; // when set: the log goes here instead, and no cue sheet is written
    std::string label; // what the progress line names; empty: the drive
    bool json = false; // the report as one JSON document on stdout instead of lines
    bool keepGoing = false; // a track that fails does not stop the others
    std::vector<RefusedTrack> refused; // keepGoing: tracks left out before the rip, named in the report
    // More formats from the same read, each with its quality (-1: the format's default).
    std::vector<std::pair<int32_t, int>> alsoFormats;
};

// "burst", "secure", "verify": true; anything else false.
bool isReadMode(const std::string& text);
// A whole number from -2939 to 2939, sign optional.
bool parseOffset(const std::string& text, int32_t& offset);

// Runs the rip and prints its report; returns the exit status.
int ripVerified(const VerifiedRipPlan& plan);

} // namespace cli
