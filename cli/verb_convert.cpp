// convert: WAV files to MP3 or MP3 files to WAV, one output file per input in a folder.
#include "verbs.h"

#include "help.h"

#include "engine_link.h"
#include "progress.h"
#include "vlr_dll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The bit rates a user is offered, as for rips.
constexpr int kBitRates[] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };

struct Request {
    std::vector<std::string> inputs;
    bool toMp3 = false;
    std::string out;
    int bitRate = 0; // 0: keep the engine's
    bool overwrite = false;
};

bool parseBitRate(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return std::find(std::begin(kBitRates), std::end(kBitRates), value) != std::end(kBitRates);
}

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
            } else if (arg != "--bitrate" || !parseBitRate(value, r.bitRate)) {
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
    std::error_code ec;
    fs::create_directories(request.out, ec);
    if (!fs::is_directory(request.out)) {
        std::fprintf(stderr, "vellora-cli: cannot use folder %s%s%s\n", request.out.c_str(), ec ? ": " : "",
            ec ? ec.message().c_str() : "");
        return 1;
    }
    if (!cli::applyBitRate(request.bitRate)) {
        std::fprintf(stderr, "vellora-cli: the engine refused bit rate %d\n", request.bitRate);
        return 1;
    }

    cli::InterruptCatcher interrupts;
    int failures = 0;
    for (const std::string& input : request.inputs) {
        const std::string name
            = fs::path(input).filename().replace_extension(request.toMp3 ? ".mp3" : ".wav");
        const std::string path = (fs::path(request.out) / name).string();
        if (!request.overwrite && fs::exists(path)) {
            std::fprintf(stderr, "vellora-cli: %s exists (--overwrite replaces it)\n", path.c_str());
            ++failures;
            continue;
        }
        cli::Progress progress(name);
        const cli::ShownProgress shown(progress);
        const int32_t ok = request.toMp3
            ? VLRDLL_WAV_to_MP3(input.c_str(), path.c_str(), cli::engineProgress)
            : VLRDLL_MP3_to_WAV(input.c_str(), path.c_str(), cli::engineProgress);
        if (ok && !VLRDLL_Tags_Copy(input.c_str(), path.c_str(), 0)) {
            // The audio is there, but a file without the source's tags is not what was asked for.
            progress.finish("failed");
            std::fprintf(stderr, "vellora-cli: %s: the tags of %s were not carried over\n", path.c_str(),
                input.c_str());
            ++failures;
        } else if (ok) {
            progress.finish("done");
        } else if (cli::InterruptCatcher::requested()) {
            progress.finish("cancelled");
            std::fprintf(
                stderr, "vellora-cli: stopped; %s holds only what was converted before\n", path.c_str());
            return 130;
        } else {
            progress.finish("failed");
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
