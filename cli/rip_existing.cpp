/*
 * Supports resuming a rip: trackFrames reads from the disc's table of contents how many sample
 * frames each track's file should hold, incompleteReason compares a file's decoded length with
 * that count, and freeLogPath picks a log name that leaves earlier logs in place.
 */
#include "rip_existing.h"

#include "vlr_dll.h"

#include <filesystem>

namespace cli {

namespace {
// A CD audio sample frame is two 16-bit samples, four bytes of a sector.
constexpr uint64_t kFramesPerSector = VLR_SECTOR_SIZE / 4;
constexpr uint64_t kCdRate = 44100;
} // namespace

std::map<uint32_t, uint64_t> trackFrames(char drive, const std::vector<uint32_t>& tracks)
{
    std::map<uint32_t, uint64_t> frames;
    DiscToc* toc = VLRDLL_GetTOC(drive);
    if (!toc)
        return frames;
    for (const uint32_t track : tracks) {
        TrackInfo info {};
        // Track 0 stands for the hidden audio before track 1.
        if (track == 0)
            frames[track] = VLRDLL_TOC_GetHiddenAudioSectors(toc) * kFramesPerSector;
        else if (VLRDLL_TOC_GetTrackInfo(toc, track, &info))
            frames[track] = info.SectorCount * kFramesPerSector;
    }
    VLRDLL_FreeTOC(toc);
    return frames;
}

std::string incompleteReason(const std::string& path, uint64_t frames)
{
    uint64_t decoded = 0;
    uint32_t rate = 0;
    char why[512] = "";
    if (!VLRDLL_AudioFile_Length(path.c_str(), &decoded, &rate, nullptr, why, sizeof why)) {
        std::string reason = why;
        // Drops a leading "path: " from the engine's reason, since the message names the path
        // itself.
        if (reason.rfind(path + ": ", 0) == 0)
            reason.erase(0, path.size() + 2);
        return path + " is not complete: " + reason;
    }
    // A resampled file (Opus decodes at 48 kHz) may round its length by a frame either way.
    const uint64_t expected = rate == kCdRate ? frames : (frames * rate + kCdRate / 2) / kCdRate;
    const uint64_t slack = rate == kCdRate ? 0 : 1;
    // A rate of 0 never passes.
    if (rate && decoded + slack >= expected && decoded <= expected + slack)
        return {};
    return path + " is not complete: it decodes to " + std::to_string(decoded) + " of "
        + std::to_string(expected) + " sample frames";
}

std::string freeLogPath(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path log = fs::path(folder) / "rip.log";
    // symlink_status counts a dangling link as taken; the search stops at rip-999.log, which is
    // returned whether free or not.
    for (int n = 2; fs::symlink_status(log, ec).type() != fs::file_type::not_found && n < 1000; ++n)
        log = fs::path(folder) / ("rip-" + std::to_string(n) + ".log");
    return log.string();
}

} // namespace cli
