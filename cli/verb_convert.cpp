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

// Only one to three digits pass, so atoi cannot overflow: "-1" and "1000" are refused, and "512"
// passes for 6..512. Out-of-range digits still overwrite value before false is returned.
bool parseNumber(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// A --to value: one format, or several comma-separated (each input is then converted to each).
bool parseTargets(const std::string& value, std::vector<std::string>& targets)
{
    targets.clear();
    // Runs while at <= size, so a trailing or doubled comma yields an empty piece, which is
    // refused. With "mp3,flac" (size 8): mp3 gives at=4, then flac gives at=9 and the loop ends.
    // "mp3," fails on "" at at=4.
    for (size_t at = 0; at <= value.size();) {
        const size_t comma = std::min(value.find(',', at), value.size());
        const std::string to = value.substr(at, comma - at);
        // A repeated format such as "mp3,mp3" is refused, as is any unknown name.
        if ((to != "mp3" && to != "wav" && to != "flac" && to != "opus" && to != "vorbis" && to != "wavpack")
            || std::find(targets.begin(), targets.end(), to) != targets.end())
            return false;
        targets.push_back(to);
        at = comma + 1;
    }
    return true;
}

bool parseRequest(int argc, char** argv, Request& r, std::vector<std::string>& targets)
{
    // Every element from index 0 is treated as an argument.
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
            // The empty branches mean the value was parsed and stored. A value that fails to parse
            // falls through to the last branch.
            if (arg == "--to" && parseTargets(value, targets)) {
            } else if (arg == "--out" && !value.empty()) {
                r.out = value;
            } else if (arg == "--vbr" && parseNumber(value, 0, 9, r.vbr)) {
            } else if (arg == "--flac-level" && parseNumber(value, 0, 8, r.flacLevel)) {
            } else if (arg == "--opus-bitrate" && parseNumber(value, 6, 512, r.opusBitRate)) {
            } else if (arg == "--vorbis-quality" && parseNumber(value, 0, 10, r.vorbisQuality)) {
            } else if (arg == "--wavpack-level" && parseNumber(value, 0, 3, r.wavpackLevel)) {
            } else if (arg == "--jobs" && parseNumber(value, 1, 64, r.jobs)) {
            } else if (arg != "--bitrate" || !cli::parseBitRate(value, r.bitRate)) {
                // Reached by any option whose value failed to parse, and by --bitrate when
                // parseBitRate refuses the text.
                return false;
            }
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            // Anything not starting with "--", including "-", counts as an input file.
            r.inputs.push_back(arg);
        }
    }
    const auto asked
        = [&](const char* to) { return std::find(targets.begin(), targets.end(), to) != targets.end(); };
    // A quality option is allowed only when its format is among the targets: --bitrate with --to
    // flac is refused. --vbr and --bitrate together are refused even for mp3, because bitRate 0
    // and vbr < 0 stand for unset.
    const bool mp3 = asked("mp3");
    // Each target takes its own quality option only.
    return !targets.empty() && !r.out.empty() && !r.inputs.empty() && (mp3 || r.bitRate == 0)
        && (mp3 || r.vbr < 0) && !(r.vbr >= 0 && r.bitRate) && (asked("flac") || r.flacLevel < 0)
        && (asked("opus") || r.opusBitRate < 0) && (asked("vorbis") || r.vorbisQuality < 0)
        && (asked("wavpack") || r.wavpackLevel < 0);
}

// Declared ahead so that verbConvert, above its definition, can call it.
int convertTo(const Request& request);

} // namespace

int verbConvert(int argc, char** argv)
{
    Request request;
    std::vector<std::string> targets;
    if (!parseRequest(argc, argv, request, targets)) {
        return cli::usageError("convert");
    }
    if (!cli::prepareFolder(request.out))
        return 1;
    // One format after the other; the exit status is the worst of them (a stop ends the run).
    int status = 0;
    for (const std::string& to : targets) {
        // request.to is rewritten for each target. For example, --to mp3,flac with results 0 and 1
        // exits with 1, and a 130 returns at once, leaving the later targets undone.
        request.to = to;
        const int one = convertTo(request);
        if (one == 130)
            return one;
        status = std::max(status, one);
    }
    return status;
}

namespace {

int convertTo(const Request& request)
{
    // Outside a batch, mp3 goes through VLRDLL_WAV_to_MP3, and any other target goes through
    // VLRDLL_MP3_to_WAV into a .wav file.
    if (request.batch())
        return cli::convertInBatch(request);
    const bool toMp3 = request.to == "mp3";
    // The bit rate is applied once, before any job; if the engine refuses it, this whole format
    // fails with 1.
    if (!cli::applyBitRate(request.bitRate)) {
        std::fprintf(stderr, "vellora-cli: the engine refused bit rate %d\n", request.bitRate);
        return 1;
    }

    std::vector<cli::Job> jobs;
    for (const std::string& input : request.inputs) {
        // Only the input's file name is kept, so "dir/song.wav" becomes out/song.mp3. Two inputs
        // with the same name map to the same output.
        const std::string name
            = fs::path(input).filename().replace_extension(toMp3 ? ".mp3" : ".wav").string();
        jobs.push_back({ name, (fs::path(request.out) / name).string(),
            [&input, toMp3, flags = request.tagFlags()](const char* path, cli::Progress& progress) {
                const cli::ShownProgress shown(progress);
                const int32_t ok = toMp3 ? VLRDLL_WAV_to_MP3(input.c_str(), path, cli::engineProgress)
                                         : VLRDLL_MP3_to_WAV(input.c_str(), path, cli::engineProgress);
                cli::JobResult result;
                // The engine's result decides the outcome first; a failed tag copy can then only
                // turn Done into Failed.
                result.outcome = ok ? cli::JobResult::Outcome::Done : cli::JobResult::Outcome::Failed;
                // The audio is there, but a file without the source's tags is not what was asked for.
                if (ok && !VLRDLL_Tags_Copy(input.c_str(), path, flags)) {
                    result.outcome = cli::JobResult::Outcome::Failed;
                    result.error = std::string(path) + ": the tags of " + input + " were not carried over";
                }
                return result;
            } });
    }
    // The status comes from runJobs, which receives the overwrite choice.
    return cli::runJobs(jobs, request.overwrite, "converted");
}

} // namespace
