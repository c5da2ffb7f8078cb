// drives and toc: what the machine's drives hold.
#include "verbs.h"

#include "help.h"

#include "vlr_dll.h"
#include "vlr_drive.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads the drive's table of contents, counts the audio tracks in it and frees it before
// formatting, so the summary string is all that leaves the function; a drive without a readable
// table gives "no disc".
std::string describe(char letter)
{
    DiscToc* toc = VLRDLL_GetTOC(letter);
    if (!toc)
        return "no disc";
    // The count shown is last - first + 1, so first 1 and last 12 give "12 tracks", and first
    // equal to last gives the singular "1 track".
    const uint32_t first = VLRDLL_TOC_GetFirstTrack(toc), last = VLRDLL_TOC_GetLastTrack(toc);
    uint32_t audio = 0;
    TrackInfo info;
    // A track whose information cannot be read is not counted as audio.
    for (uint32_t t = first; t <= last; ++t)
        if (VLRDLL_TOC_GetTrackInfo(toc, t, &info) && info.IsAudio)
            ++audio;
    VLRDLL_FreeTOC(toc);
    char text[96];
    // A disc with no audio track reads, for example, "12 tracks, 0 audio (not an audio CD)".
    std::snprintf(text, sizeof text, "%u track%s, %u audio%s", last - first + 1, last == first ? "" : "s",
        audio, audio ? "" : " (not an audio CD)");
    return text;
}

} // namespace

// Takes no arguments and prints one line per drive letter the engine reports, adding the model in
// brackets when the drive gives one; it exits with 1 when the engine reports no drive.
int verbDrives(int argc, char**)
{
    if (argc != 0) {
        return cli::usageError("drives");
    }
    char letters[26];
    const int32_t count = VLRDLL_GetCDROMs(letters);
    if (count <= 0) {
        std::fprintf(stderr, "vellora-cli: no CD drive found\n");
        return 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        // A real drive names itself; an image says only what it holds.
        char model[128];
        if (VLRDLL_GetDriveModel(letters[i], model, sizeof model))
            std::printf("%c:  %s  [%s]\n", letters[i], describe(letters[i]).c_str(), model);
        else
            std::printf("%c:  %s\n", letters[i], describe(letters[i]).c_str());
    }
    return 0;
}

int verbToc(int argc, char** argv)
{
    // parseDriveLetter yields 0 for text that names no drive, so it serves here as the check and
    // below as the value.
    if (argc != 1 || !parseDriveLetter(argv[0])) {
        return cli::usageError("toc");
    }
    const char letter = parseDriveLetter(argv[0]);
    if (!driveExists(letter))
        return 1;
    DiscToc* toc = VLRDLL_GetTOC(letter);
    if (!toc) {
        std::fprintf(stderr, "vellora-cli: drive %c: holds no readable disc\n", letter);
        return 1;
    }
    std::printf(
        "Drive %c:  tracks %u-%u\n", letter, VLRDLL_TOC_GetFirstTrack(toc), VLRDLL_TOC_GetLastTrack(toc));
    std::printf("%5s  %-5s  %8s  %8s  %9s\n", "track", "kind", "start", "sectors", "length");
    TrackInfo info;
    // A track whose information cannot be read is skipped, so the table may have gaps.
    for (uint32_t t = VLRDLL_TOC_GetFirstTrack(toc); t <= VLRDLL_TOC_GetLastTrack(toc); ++t) {
        if (!VLRDLL_TOC_GetTrackInfo(toc, t, &info))
            continue;
        // The length column is minutes:seconds.frames.
        std::printf("%5u  %-5s  %8u  %8u  %2u:%02u.%02u\n", info.TrackNo, info.IsAudio ? "audio" : "data",
            info.StartSector, info.SectorCount, info.Minutes, info.Seconds, info.Frames);
    }
    VLRDLL_FreeTOC(toc);
    return 0;
}
