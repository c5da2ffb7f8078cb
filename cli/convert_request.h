// convert: what the command line asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct ConvertRequest {
    std::vector<std::string> inputs;
    std::string to; // "mp3", "wav", "flac", "opus", "vorbis" or "wavpack"
    std::string out;
    int bitRate = 0; // 0: keep the engine's
    int vbr = -1; // -1: constant bit rate
    int flacLevel = -1; // -1: the default level
    int opusBitRate = -1; // kbit/s; -1: the default
    int vorbisQuality = -1; // 0..10; -1: the default
    int wavpackLevel = -1; // 0..3; -1: the default
    int jobs = 0; // 0: not given
    bool overwrite = false;
    bool id3v1 = false; // --id3v1: MP3 outputs get an ID3v1 tag as well
    uint32_t tagFlags() const;
    // The batch converter on several workers takes what the file-by-file conversion cannot: FLAC, VBR, any
    // source libsndfile reads, --jobs.
    bool batch() const;
};

// Every input into the output folder on the batch converter; the exit status.
int convertInBatch(const ConvertRequest& request);

} // namespace cli
