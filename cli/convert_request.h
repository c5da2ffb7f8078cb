// convert: what the command line asks for.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct ConvertRequest {
    std::vector<std::string> inputs;
    std::string to; // "mp3", "wav" or "flac"
    std::string out;
    int bitRate = 0; // 0: keep the engine's
    int vbr = -1; // -1: constant bit rate
    int flacLevel = -1; // -1: the default level
    int jobs = 0; // 0: not given
    bool overwrite = false;
    // The batch converter on several workers takes what the file-by-file conversion cannot: FLAC, VBR, any
    // source libsndfile reads, --jobs.
    bool batch() const;
};

// Every input into the output folder on the batch converter; the exit status.
int convertInBatch(const ConvertRequest& request);

} // namespace cli
