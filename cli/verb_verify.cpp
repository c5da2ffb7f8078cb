// verify: an image rip (cue or .toc over raw, WAVE or FLAC files) read as a drive and checked like a
// rip: every audio track's checksums and the AccurateRip verdict, the rip log, no files written.
#include "verbs.h"

#include "help.h"
#include "quiet.h"
#include "rip_verified.h"
#include "vlr_dll.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The audio tracks of the disc in the drive; empty when it has none (or no table of contents).
std::vector<uint32_t> audioTracks(char drive)
{
    std::vector<uint32_t> tracks;
    DiscToc* toc = VLRDLL_GetTOC(static_cast<DriveLetter>(drive));
    if (!toc)
        return tracks;
    for (uint32_t t = VLRDLL_TOC_GetFirstTrack(toc); t >= 1 && t <= VLRDLL_TOC_GetLastTrack(toc); ++t) {
        TrackInfo info {};
        if (VLRDLL_TOC_GetTrackInfo(toc, t, &info) && info.IsAudio)
            tracks.push_back(t);
    }
    VLRDLL_FreeTOC(toc);
    return tracks;
}

} // namespace

int verbVerify(int argc, char** argv)
{
    std::string image, log;
    bool json = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log" && i + 1 < argc)
            log = argv[++i];
        else if (arg == "--quiet")
            cli::setQuiet(true);
        else if (arg == "--json")
            json = true;
        else if (arg.starts_with("-") || !image.empty())
            return cli::usageError("verify", "unexpected \"" + arg + "\"");
        else
            image = arg;
    }
    if (image.empty())
        return cli::usageError("verify", "no image named");

    char why[512] = "";
    const char drive = static_cast<char>(VLRDLL_OpenDiscImage(image.c_str(), why, sizeof why));
    if (!drive) {
        std::fprintf(stderr, "vellora-cli: %s\n", why);
        return 1;
    }
    const std::vector<uint32_t> tracks = audioTracks(drive);
    if (tracks.empty()) {
        std::fprintf(stderr, "vellora-cli: %s: no audio tracks\n", image.c_str());
        return 1;
    }
    // An image rip is offset-corrected already and reads the same every time: one plain pass.
    cli::VerifiedRipPlan plan;
    plan.drive = drive;
    plan.tracks = tracks;
    plan.paths.assign(tracks.size(), image); // names the tracks' source in the log
    plan.format = VLR_DISC_FORMAT_NONE;
    plan.mode = "burst";
    plan.offsetGiven = true;
    plan.offset = 0;
    plan.logPath = log;
    plan.label = std::filesystem::path(image).filename().string();
    plan.json = json;
    return cli::ripVerified(plan);
}
