// rip: what the command line asks for, and the tracks it names checked against the disc.
#pragma once

#include "vlr_dll.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct RipRequest {
    char drive = 0;
    std::string tracks;
    int32_t format = VLR_DISC_FORMAT_WAV; // the first --format
    std::vector<int32_t> alsoFormats; // the others, from the same read
    std::string out;
    int bitRate = 0; // 0: the engine's setting
    int vbr = -1; // -1: constant bit rate
    int flacLevel = -1; // -1: the default level
    int opusBitRate = -1; // kbit/s; -1: the default
    int vorbisQuality = -1; // 0..10; -1: the default
    int wavpackLevel = -1; // 0..3; -1: the default
    unsigned jobs = 0; // 0: one per core
    bool replayGain = false;
    bool overwrite = false;
    std::string mode; // --mode burst|secure|verify: a verified rip
    bool offsetGiven = false; // --offset N: a verified rip too
    int32_t offset = 0;
    std::string nameTemplate; // --name: "%A/%D/%N %T"; empty: "NN Title"
    bool offline = false; // --offline: metadata from the local store and CD-Text only
    int release = 1; // --release N: the N-th candidate of the lookup
    bool id3v24 = false; // --id3 2.4
    bool id3v1 = false; // --id3v1: an ID3v1 tag at the end of MP3 files as well
    bool hiddenTrack = false; // --htoa: the audio before track 1's INDEX 01 as track 0
    bool eject = false; // --eject: open the tray when the rip is over
    int speed = -1; // --speed N: read at N times 1x (0: the drive's fastest); -1: as the drive is
    bool quiet = false; // --quiet: only errors, the tracks that did not go well and the summary
    bool json = false; // --json: the report as one JSON document on stdout
    bool keepGoing = false; // --keep-going: a track that fails does not stop the others
    bool skipExisting = false; // --skip-existing: complete files stay, only the missing tracks are ripped
    std::string email; // --email: for the CDDB server's greeting; empty: VELLORA_EMAIL
    // Every rip is verified (checksums, the database's verdict, a log) unless it measures ReplayGain,
    // which only the plain rip does today; --mode and --offset ask for a verified one explicitly.
    bool verified() const { return !replayGain || !mode.empty() || offsetGiven; }
    const char* extension() const; // the first format's
    // The file names' extension of a format (VLR_DISC_FORMAT_).
    static const char* extensionOf(int32_t format);
};

// False on anything the usage does not allow, with what is wrong in why (empty: the synopsis says it).
bool parseRipRequest(int argc, char** argv, RipRequest& r, std::string& why);

// The tracks to rip, checked against the disc; false (with the reason on stderr) when one is not there.
// With --htoa, track 0 (the hidden audio) comes first when the disc has some; a notice when it has none.
bool resolveTracks(const RipRequest& r, std::vector<uint32_t>& tracks);

} // namespace cli
