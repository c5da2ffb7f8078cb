// convert: WAV files to MP3 or MP3 files to WAV, one output file per input in a folder.
#include "verbs.h"

#include "help.h"

#include "engine_link.h"
#include "job_runner.h"
#include "vlr_dll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Request {
    std::vector<std::string> inputs;
    bool toMp3 = false;
    std::string out;
    int bitRate = 0; // 0: keep the engine's
    bool overwrite = false;
};

bool parseRequest(int argc, char** argv, Request& r)
{
    bool targetGiven = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--overwrite") {
            r.overwrite = true;
        } else if (arg == "--to" || arg == "--out" || arg == "--bitrate") {
            if (i + 1 >= argc)
                return false;
            const std::string value = argv[++i];
            if (arg == "--to" && (value == "mp3" || value == "wav")) {
                r.toMp3 = value == "mp3";
                targetGiven = true;
            } else if (arg == "--out" && !value.empty()) {
                r.out = value;
            } else if (arg != "--bitrate" || !cli::parseBitRate(value, r.bitRate)) {
                return false;
            }
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            r.inputs.push_back(arg);
        }
    }
    return targetGiven && !r.out.empty() && !r.inputs.empty() && (r.toMp3 || r.bitRate == 0);
}

} // namespace

int verbConvert(int argc, char** argv)
{
    Request request;
    if (!parseRequest(argc, argv, request)) {
        return cli::usageError("convert");
    }
    if (!cli::prepareFolder(request.out))
        return 1;
    if (!cli::applyBitRate(request.bitRate)) {
        std::fprintf(stderr, "vellora-cli: the engine refused bit rate %d\n", request.bitRate);
        return 1;
    }

    std::vector<cli::Job> jobs;
    for (const std::string& input : request.inputs) {
        const std::string name
            = fs::path(input).filename().replace_extension(request.toMp3 ? ".mp3" : ".wav");
        jobs.push_back({ name, (fs::path(request.out) / name).string(),
            [&input, toMp3 = request.toMp3](const char* path, cli::Progress& progress) {
                const cli::ShownProgress shown(progress);
                const int32_t ok = toMp3 ? VLRDLL_WAV_to_MP3(input.c_str(), path, cli::engineProgress)
                                         : VLRDLL_MP3_to_WAV(input.c_str(), path, cli::engineProgress);
                cli::JobResult result;
                result.outcome = ok ? cli::JobResult::Outcome::Done : cli::JobResult::Outcome::Failed;
                // The audio is there, but a file without the source's tags is not what was asked for.
                if (ok && !VLRDLL_Tags_Copy(input.c_str(), path, 0)) {
                    result.outcome = cli::JobResult::Outcome::Failed;
                    result.error = std::string(path) + ": the tags of " + input + " were not carried over";
                }
                return result;
            } });
    }
    return cli::runJobs(jobs, request.overwrite, "converted");
}
