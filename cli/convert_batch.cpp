/*
 * Runs convert on the engine's batch converter. It maps the request to an engine format and
 * quality setting, then queues each input with an output path in the out folder. It runs the batch
 * with a progress callback and reports each item's final status. Several files report progress at
 * once, so showProgress prints plain lines, looking up names by the index it is given. Names are
 * pushed in the same order as the items are added.
 */
#include "convert_request.h"

#include "progress.h"
#include "vlr_dll.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace cli {

namespace {

namespace fs = std::filesystem;

// names holds one entry per added item, in order; tenths holds the last tenth printed for each
// item index.
struct Shown {
    std::vector<std::string> names;
    std::map<uint32_t, int> tenths;
};

// Plain lines per file at every tenth: several files move at once, so no bar is redrawn in place.
int32_t VLRCALL showProgress(void* context, uint32_t index, uint32_t status, uint32_t percent)
{
    auto& shown = *static_cast<Shown*>(context);
    if (status == VLR_TRACK_RUNNING) {
        // Rounds down to a multiple of ten, so 57 gives 50; a line is printed only when an item
        // first reports or moves into a new tenth.
        const int tenth = static_cast<int>(percent / 10 * 10);
        auto [at, fresh] = shown.tenths.try_emplace(index, tenth);
        if (fresh || at->second != tenth) {
            at->second = tenth;
            std::fprintf(stderr, "%s: %d%%\n", shown.names[index].c_str(), tenth);
        }
    }
    // 0 once Ctrl-C was caught, 1 to go on.
    return InterruptCatcher::requested() ? 0 : 1;
}

int formatOf(const ConvertRequest& r)
{
    if (r.to == "flac")
        return VLR_DISC_FORMAT_FLAC;
    if (r.to == "opus")
        return VLR_DISC_FORMAT_OPUS;
    if (r.to == "vorbis")
        return VLR_DISC_FORMAT_VORBIS;
    if (r.to == "wavpack")
        return VLR_DISC_FORMAT_WAVPACK;
    if (r.to == "wav")
        return VLR_DISC_FORMAT_WAV;
    // Any other value of to, mp3 included, picks MP3, and vbr decides which kind.
    return r.vbr >= 0 ? VLR_DISC_FORMAT_MP3_VBR : VLR_DISC_FORMAT_MP3_CBR;
}

// The file name's extension for a --to value.
std::string extensionOf(const std::string& to)
{
    // "flac" gives ".flac", "vorbis" ".ogg", "wavpack" ".wv".
    return to == "vorbis" ? ".ogg" : to == "wavpack" ? ".wv" : "." + to;
}

} // namespace

uint32_t ConvertRequest::tagFlags() const
{
    return id3v1 ? uint32_t(VLR_TAG_ID3V1) : 0u;
}

bool ConvertRequest::batch() const
{
    // These settings need the batch converter whatever the inputs are.
    if (to == "flac" || to == "opus" || to == "vorbis" || to == "wavpack" || vbr >= 0 || jobs > 0)
        return true;
    // The file-by-file converter reads WAV for MP3 and MP3 for WAV only.
    const std::string wanted = to == "mp3" ? ".wav" : ".mp3";
    for (const std::string& input : inputs) {
        std::string extension = fs::path(input).extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The comparison is made after lowercasing, so "song.WAV" to mp3 can stay file by file,
        // while a single "song.flac" sends the whole request to the batch.
        if (extension != wanted)
            return true;
    }
    return false;
}

int convertInBatch(const ConvertRequest& request)
{
    const int format = formatOf(request);
    const std::unique_ptr<VlrConvertBatch, void (*)(VlrConvertBatch*)> batch(
        VLRDLL_ConvertBatch_Create(format), [](VlrConvertBatch* b) { VLRDLL_ConvertBatch_Free(b); });
    GlobalOptionBlock options;
    // CBR takes the requested rate, else the engine's current global rate, else 128. Other formats
    // take their own request field, where -1 stands for the default.
    const int quality = format == VLR_DISC_FORMAT_MP3_CBR ? (request.bitRate ? request.bitRate
                                : VLRDLL_GetGlobalOption(&options)           ? options.BitRate
                                                                             : 128)
        : format == VLR_DISC_FORMAT_MP3_VBR               ? request.vbr
        : format == VLR_DISC_FORMAT_OPUS                  ? request.opusBitRate
        : format == VLR_DISC_FORMAT_VORBIS                ? request.vorbisQuality
        : format == VLR_DISC_FORMAT_WAVPACK               ? request.wavpackLevel
                                                          : request.flacLevel;
    // A quality of -1 skips SetQuality so the engine keeps its default; WAV gets no quality at
    // all.
    if (!batch
        || (format != VLR_DISC_FORMAT_WAV && quality >= 0
            && !VLRDLL_ConvertBatch_SetQuality(batch.get(), quality))) {
        std::fprintf(stderr, "vellora-cli: the engine refused the format settings\n");
        return 1;
    }
    VLRDLL_ConvertBatch_SetJobs(batch.get(), static_cast<uint32_t>(request.jobs));
    VLRDLL_ConvertBatch_SetOverwrite(batch.get(), request.overwrite);
    VLRDLL_ConvertBatch_SetTagFlags(batch.get(), request.tagFlags());

    Shown shown;
    std::vector<std::string> paths;
    int failures = 0;
    for (const std::string& input : request.inputs) {
        const std::string name
            = fs::path(input).filename().replace_extension(extensionOf(request.to)).string();
        const std::string path = (fs::path(request.out) / name).string();
        std::error_code ec; // a name too long to look up is the engine's to refuse, never thrown here
        // symlink_status makes a dangling link count as present; a refused input counts as a
        // failure, but the other inputs still run.
        if (!request.overwrite && fs::exists(fs::symlink_status(path, ec))) {
            std::fprintf(stderr, "vellora-cli: %s exists (--overwrite replaces it)\n", path.c_str());
            ++failures;
            continue;
        }
        shown.names.push_back(name);
        paths.push_back(path);
        VLRDLL_ConvertBatch_Add(batch.get(), input.c_str(), path.c_str());
    }
    // Every input was refused, so nothing is run.
    if (paths.empty())
        return 1;
    InterruptCatcher interrupts;
    const int32_t status = VLRDLL_ConvertBatch_Run(batch.get(), showProgress, &shown);
    // Item i matches paths[i] and names[i], since only added inputs were pushed; a status other
    // than the three below prints nothing.
    for (uint32_t i = 0; i < paths.size(); ++i) {
        const int32_t item = VLRDLL_ConvertBatch_Status(batch.get(), i);
        Progress line(shown.names[i]);
        if (item == VLR_TRACK_DONE) {
            line.finish("done");
        } else if (item == VLR_TRACK_CANCELLED) {
            line.finish("cancelled");
        } else if (item == VLR_TRACK_FAILED) {
            line.finish("failed");
            std::fprintf(stderr, "vellora-cli: %s\n", VLRDLL_ConvertBatch_Error(batch.get(), i));
            ++failures;
        }
    }
    // A cancel or Ctrl-C gives 130, even when some items failed.
    if (status == VLR_RIP_CANCELLED || InterruptCatcher::requested()) {
        std::fprintf(stderr, "vellora-cli: stopped\n");
        return 130;
    }
    return failures ? 1 : 0;
}

} // namespace cli
