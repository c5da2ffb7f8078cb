// repair: an image rip's damaged samples corrected from the CUETools database's parity, into a new WAVE
// file and cue sheet beside the image; the image's own files are never written.
#include "verbs.h"

#include "help.h"
#include "progress.h"
#include "vlr_dll.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Redraws the progress line and returns 0, which the repair takes as a cancel, once an interrupt
// has been caught.
int32_t VLRCALL showProgress(void* context, uint32_t percent)
{
    static_cast<cli::Progress*>(context)->update(percent);
    return cli::InterruptCatcher::requested() ? 0 : 1;
}

} // namespace

// Takes one image path and an optional --overwrite. Any other dash argument, or a second path, is
// a usage error.
int verbRepair(int argc, char** argv)
{
    std::string image;
    bool overwrite = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--overwrite")
            overwrite = true;
        else if (arg.starts_with("-") || !image.empty())
            return cli::usageError("repair", "unexpected \"" + arg + "\"");
        else
            image = arg;
    }
    if (image.empty())
        return cli::usageError("repair", "no image named");

    char why[512] = "";
    // Mounting the image gives the drive letter the repair reads through. 0 means the mount
    // failed, and why then holds the reason.
    const char drive = static_cast<char>(VLRDLL_OpenDiscImage(image.c_str(), why, sizeof why));
    if (!drive) {
        std::fprintf(stderr, "vellora-cli: %s\n", why);
        return 1;
    }
    const std::filesystem::path sheetPath(image);
    std::filesystem::path stem = sheetPath;
    // The outputs go beside the image with its extension swapped: album.cue gives
    // album.repaired.wav and album.repaired.cue.
    stem.replace_extension();
    const std::string wave = stem.string() + ".repaired.wav";
    const std::string sheet = stem.string() + ".repaired.cue";

    // The catcher lives through the whole run, so showProgress can see a request to stop.
    cli::InterruptCatcher interrupts;
    cli::Progress line(sheetPath.filename().string());
    VlrCtdbRepair* repair
        = VLRDLL_CtdbRepair_Run(drive, wave.c_str(), sheet.c_str(), overwrite, showProgress, &line);
    // A null handle carries no message, so only "failed" can be shown.
    if (!repair) {
        line.finish("failed");
        return 1;
    }
    const int32_t status = VLRDLL_CtdbRepair_Status(repair);
    uint32_t confidence = 0;
    const std::string entry = VLRDLL_CtdbRepair_Entry(repair, &confidence);
    int code = 1;
    // Exit code: 0 for repaired or already accurate, 130 for a stop, 1 otherwise.
    if (status == VLR_REPAIR_REPAIRED) {
        line.finish("done");
        const uint32_t count = VLRDLL_CtdbRepair_ChangeCount(repair);
        std::printf("repaired from CTDB entry %s (confidence %u): %u sample values changed\n", entry.c_str(),
            confidence, count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t track = 0;
            uint64_t sample = 0;
            int32_t channel = 0, before = 0, after = 0;
            // The return value is ignored because i is below count, so each call fills all five
            // outputs.
            VLRDLL_CtdbRepair_Change(repair, i, &track, &sample, &channel, &before, &after);
            std::printf("  track %02u  sample %" PRIu64 "  %-5s  %6d -> %6d\n", track, sample,
                channel ? "right" : "left", before, after);
        }
        std::printf("written: %s\n         %s\n", wave.c_str(), sheet.c_str());
        code = 0;
    } else if (status == VLR_REPAIR_ACCURATE) {
        line.finish("done");
        std::printf("nothing to repair: the image matches CTDB entry %s (confidence %u); nothing written\n",
            entry.c_str(), confidence);
        code = 0;
    } else if (status == VLR_REPAIR_CANCELLED || cli::InterruptCatcher::requested()) {
        line.finish("cancelled");
        std::fprintf(stderr, "vellora-cli: stopped; nothing written\n");
        code = 130;
    } else {
        line.finish("failed");
        std::fprintf(stderr, "vellora-cli: %s%s\n", VLRDLL_CtdbRepair_Message(repair),
            status == VLR_REPAIR_NOT_REPAIRABLE ? "; nothing written" : "");
    }
    // The entry was copied into a std::string and the message already printed, so nothing still
    // points into the handle when it is freed.
    VLRDLL_CtdbRepair_Free(repair);
    std::fflush(stdout);
    return code;
}
