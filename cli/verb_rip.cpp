// rip: tracks of the disc in a drive to WAV or MP3 files.
#include "verbs.h"

#include "help.h"

#include "engine_link.h"
#include "progress.h"
#include "quenby.h"
#include "vlr_dll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The bit rates a user is offered; the engine itself takes any number.
constexpr int kBitRates[] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };

struct Request {
    char drive = 0;
    std::string tracks;
    bool mp3 = false;
    std::string out;
    int bitRate = 0; // 0: keep the engine's
    bool overwrite = false;
};

bool parseNumber(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// "all" or "1,3-5" -> track numbers in the order given; false on anything else.
bool parseTracks(const std::string& text, std::vector<uint32_t>& tracks, bool& all)
{
    all = text == "all";
    if (all)
        return true;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const size_t dash = item.find('-');
        int first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!parseNumber(item, 1, 99, first))
                return false;
            last = first;
        } else if (!parseNumber(item.substr(0, dash), 1, 99, first)
            || !parseNumber(item.substr(dash + 1), 1, 99, last) || last < first) {
            return false;
        }
        for (int t = first; t <= last; ++t)
            tracks.push_back(static_cast<uint32_t>(t));
        at = comma + 1;
    }
    return !tracks.empty();
}

bool parseRequest(int argc, char** argv, Request& r)
{
    if (argc < 2 || !(r.drive = parseDriveLetter(argv[0])))
        return false;
    r.tracks = argv[1];
    bool formatGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--overwrite") {
            r.overwrite = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (option == "--format" && (value == "wav" || value == "mp3")) {
            r.mp3 = value == "mp3";
            formatGiven = true;
        } else if (option == "--out" && !value.empty()) {
            r.out = value;
        } else if (option == "--bitrate" && parseNumber(value, 1, 999, r.bitRate)) {
            if (std::find(std::begin(kBitRates), std::end(kBitRates), r.bitRate) == std::end(kBitRates))
                return false;
        } else {
            return false;
        }
    }
    return formatGiven && !r.out.empty();
}

// The tracks to rip, checked against the disc; false (with the reason on stderr) when one is not there.
bool resolveTracks(const Request& r, std::vector<uint32_t>& tracks)
{
    bool all = false;
    if (!parseTracks(r.tracks, tracks, all)) {
        std::fprintf(stderr, "vellora-cli: \"%s\" names no tracks (use all, or numbers such as 1,3-5)\n",
            r.tracks.c_str());
        return false;
    }
    DiscToc* toc = VLRDLL_GetTOC(r.drive);
    if (!toc) {
        std::fprintf(stderr, "vellora-cli: drive %c: holds no readable disc\n", r.drive);
        return false;
    }
    const uint32_t first = VLRDLL_TOC_GetFirstTrack(toc), last = VLRDLL_TOC_GetLastTrack(toc);
    TrackInfo info;
    if (all)
        for (uint32_t t = first; t <= last; ++t)
            if (VLRDLL_TOC_GetTrackInfo(toc, t, &info) && info.IsAudio)
                tracks.push_back(t);
    bool ok = !tracks.empty();
    if (!ok)
        std::fprintf(stderr, "vellora-cli: the disc in drive %c: has no audio track\n", r.drive);
    for (uint32_t t : tracks) {
        if (!VLRDLL_TOC_GetTrackInfo(toc, t, &info)) {
            std::fprintf(stderr, "vellora-cli: the disc has no track %u (tracks %u-%u)\n", t, first, last);
            ok = false;
        } else if (!info.IsAudio) {
            std::fprintf(stderr, "vellora-cli: track %u is a data track\n", t);
            ok = false;
        }
    }
    VLRDLL_FreeTOC(toc);
    return ok;
}

// A file name made from a title: no folder separators, control characters or characters other file
// systems refuse, no leading or trailing dots and blanks, at most kMaxTitleBytes bytes of UTF-8.
// Empty when nothing usable is left.
std::string safeName(const std::string& title)
{
    constexpr size_t kMaxTitleBytes = 120;
    std::string name;
    for (unsigned char c : title)
        name += c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) ? '_' : static_cast<char>(c);
    if (name.size() > kMaxTitleBytes) {
        size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        name.resize(cut);
    }
    const size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos)
        return {};
    name.erase(0, first);
    name.erase(name.find_last_not_of(". ") + 1);
    return name;
}

// Track titles from the local CDDB store (no network), slot t - 1 for track t; empty when unknown.
std::vector<std::string> knownTitles(char drive)
{
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    std::vector<std::string> titles;
    if (GetCDDB_from_local(drive, &info) && info.titles)
        for (uint32_t i = 0; i < info.titleCount; ++i)
            titles.emplace_back(info.titles[i] ? info.titles[i] : "");
    return titles;
}

std::string fileName(uint32_t track, const std::vector<std::string>& titles, bool mp3)
{
    const std::string title = track - 1 < titles.size() ? safeName(titles[track - 1]) : std::string();
    char number[16];
    if (title.empty())
        std::snprintf(number, sizeof number, "Track %02u", track);
    else
        std::snprintf(number, sizeof number, "%02u ", track);
    return number + title + (mp3 ? ".mp3" : ".wav");
}

} // namespace

int verbRip(int argc, char** argv)
{
    Request request;
    if (!parseRequest(argc, argv, request)) {
        return cli::usageError("rip");
    }
    std::vector<uint32_t> tracks;
    if (!resolveTracks(request, tracks))
        return 1;
    std::error_code ec;
    fs::create_directories(request.out, ec);
    if (!fs::is_directory(request.out)) {
        std::fprintf(stderr, "vellora-cli: cannot use folder %s%s%s\n", request.out.c_str(), ec ? ": " : "",
            ec ? ec.message().c_str() : "");
        return 1;
    }
    if (request.mp3 && !cli::applyBitRate(request.bitRate)) {
        std::fprintf(stderr, "vellora-cli: the engine refused bit rate %d\n", request.bitRate);
        return 1;
    }

    const std::vector<std::string> titles = knownTitles(request.drive);
    cli::InterruptCatcher interrupts;
    int failures = 0;
    uint64_t unreadable = 0;
    for (uint32_t track : tracks) {
        const std::string name = fileName(track, titles, request.mp3);
        const std::string path = (fs::path(request.out) / name).string();
        if (!request.overwrite && fs::exists(path)) {
            std::fprintf(stderr, "vellora-cli: %s exists (--overwrite replaces it)\n", path.c_str());
            ++failures;
            continue;
        }
        const std::unique_ptr<VlrTrackRip, void (*)(VlrTrackRip*)> rip(
            VLRDLL_TrackRip_Create(
                request.drive, track, path.c_str(), request.mp3 ? VLR_RIP_FORMAT_MP3 : VLR_RIP_FORMAT_WAV),
            [](VlrTrackRip* r) { VLRDLL_TrackRip_Free(r); });
        if (!rip) {
            std::fprintf(stderr, "vellora-cli: the engine refused to rip track %u\n", track);
            ++failures;
            continue;
        }
        VLRDLL_TrackRip_SetOverwrite(rip.get(), request.overwrite);
        cli::Progress progress(name);
        const int32_t status = VLRDLL_TrackRip_Run(rip.get(), cli::progressOf, &progress);
        const uint32_t lost = VLRDLL_TrackRip_UnreadableSectors(rip.get());
        if (status == VLR_RIP_DONE && lost == 0) {
            progress.finish("done");
        } else if (status == VLR_RIP_DONE) {
            // The file is whole, but with silence where the disc could not be read: no plain "done".
            unreadable += lost;
            progress.finish(
                (std::to_string(lost) + (lost == 1 ? " sector" : " sectors") + " unreadable").c_str());
        } else if (status == VLR_RIP_CANCELLED || cli::InterruptCatcher::requested()) {
            progress.finish("cancelled");
            std::fprintf(
                stderr, "vellora-cli: stopped; %s holds only what was ripped before\n", path.c_str());
            return 130;
        } else {
            progress.finish("failed");
            std::fprintf(stderr, "vellora-cli: %s\n", VLRDLL_TrackRip_Error(rip.get()));
            ++failures;
        }
    }
    if (failures)
        return 1;
    if (unreadable) {
        std::fprintf(stderr,
            "vellora-cli: %llu sector%s could not be read; the files hold silence there (exit status 3)\n",
            static_cast<unsigned long long>(unreadable), unreadable == 1 ? "" : "s");
        return 3;
    }
    return 0;
}
