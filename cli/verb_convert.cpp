// convert: audio files to MP3, WAV, FLAC, Opus, Ogg Vorbis or WavPack, one output file per input in a folder.
#include "verbs.h"

#include "convert_request.h"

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

using Request = cli::ConvertRequest;

bool parseNumber(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

bool parseRequest(int argc, char** argv, Request& r)
{
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--overwrite") {
            r.overwrite = true;
        } else if (arg == "--id3v1") {
            r.id3v1 = true;
        } else if (arg == "--to" || arg == "--out" || arg == "--bitrate" || arg == "--vbr"
            || arg == "--flac-level" || arg == "--opus-bitrate" || arg == "--vorbis-quality"
            || arg == "--wavpack-level" || arg == "--jobs") {
            if (i + 1 >= argc)
                return false;
            const std::string value = argv[++i];
            if (arg == "--to"
                && (value == "mp3" || value == "wav" || value == "flac" || value == "opus"
                    || value == "vorbis" || value == "wavpack")) {
                r.to = value;
            } else if (arg == "--out" && !value.empty()) {
                r.out = value;
            } else if (arg == "--vbr" && parseNumber(value, 0, 9, r.vbr)) {
            } else if (arg == "--flac-level" && parseNumber(value, 0, 8, r.flacLevel)) {
            } else if (arg == "--opus-bitrate" && parseNumber(value, 6, 512, r.opusBitRate)) {
            } else if (arg == "--vorbis-quality" && parseNumber(value, 0, 10, r.vorbisQuality)) {
            } else if (arg == "--wavpack-level" && parseNumber(value, 0, 3, r.wavpackLevel)) {
            } else if (arg == "--jobs" && parseNumber(value, 1, 64, r.jobs)) {
            } else if (arg != "--bitrate" || !cli::parseBitRate(value, r.bitRate)) {
                return false;
            }
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            r.inputs.push_back(arg);
        }
    }
    const bool mp3 = r.to == "mp3";
    // Each target takes its own quality option only.
    return !r.to.empty() && !r.out.empty() && !r.inputs.empty() && (mp3 || r.bitRate == 0)
        && (mp3 || r.vbr < 0) && !(r.vbr >= 0 && r.bitRate) && (r.to == "flac" || r.flacLevel < 0)
        && (r.to == "opus" || r.opusBitRate < 0) && (r.to == "vorbis" || r.vorbisQuality < 0)
        && (r.to == "wavpack" || r.wavpackLevel < 0);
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
    if (request.batch())
        return cli::convertInBatch(request);
    const bool toMp3 = request.to == "mp3";
    if (!cli::applyBitRate(request.bitRate)) {
        std::fprintf(stderr, "vellora-cli: the engine refused bit rate %d\n", request.bitRate);
        return 1;
    }

    std::vector<cli::Job> jobs;
    for (const std::string& input : request.inputs) {
        const std::string name
            = fs::path(input).filename().replace_extension(toMp3 ? ".mp3" : ".wav").string();
        jobs.push_back({ name, (fs::path(request.out) / name).string(),
            [&input, toMp3, flags = request.tagFlags()](const char* path, cli::Progress& progress) {
                const cli::ShownProgress shown(progress);
                const int32_t ok = toMp3 ? VLRDLL_WAV_to_MP3(input.c_str(), path, cli::engineProgress)
                                         : VLRDLL_MP3_to_WAV(input.c_str(), path, cli::engineProgress);
                cli::JobResult result;
                result.outcome = ok ? cli::JobResult::Outcome::Done : cli::JobResult::Outcome::Failed;
                // The audio is there, but a file without the source's tags is not what was asked for.
                if (ok && !VLRDLL_Tags_Copy(input.c_str(), path, flags)) {
                    result.outcome = cli::JobResult::Outcome::Failed;
                    result.error = std::string(path) + ": the tags of " + input + " were not carried over";
                }
                return result;
            } });
    }
    return cli::runJobs(jobs, request.overwrite, "converted");
}
