// play: one track of the disc in a drive through the sound output, with its position shown.
#include "verbs.h"

#include "help.h"

#include "progress.h"
#include "vlr_dll.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Request {
    char drive = 0;
    int track = 0;
    int seconds = 0; // 0: the whole track
};

bool parseNumber(const char* text, int low, int high, int& value)
{
    const std::string s = text;
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(s.c_str());
    return value >= low && value <= high;
}

bool parseRequest(int argc, char** argv, Request& r)
{
    if (argc != 2 && argc != 4)
        return false;
    if (!(r.drive = parseDriveLetter(argv[0])) || !parseNumber(argv[1], 1, 99, r.track))
        return false;
    return argc == 2 || (!std::strcmp(argv[2], "--seconds") && parseNumber(argv[3], 1, 999999, r.seconds));
}

// The track's length in sectors; 0 (with the reason on stderr) when it cannot be played.
uint32_t trackLength(const Request& r)
{
    DiscToc* toc = VLRDLL_GetTOC(r.drive);
    if (!toc) {
        std::fprintf(stderr, "vellora-cli: drive %c: holds no readable disc\n", r.drive);
        return 0;
    }
    TrackInfo info;
    uint32_t length = 0;
    if (!VLRDLL_TOC_GetTrackInfo(toc, static_cast<uint32_t>(r.track), &info))
        std::fprintf(stderr, "vellora-cli: the disc has no track %d (tracks %u-%u)\n", r.track,
            VLRDLL_TOC_GetFirstTrack(toc), VLRDLL_TOC_GetLastTrack(toc));
    else if (!info.IsAudio)
        std::fprintf(stderr, "vellora-cli: track %d is a data track\n", r.track);
    else if (info.SectorCount == 0)
        std::fprintf(stderr, "vellora-cli: track %d is empty\n", r.track);
    else
        length = info.SectorCount;
    VLRDLL_FreeTOC(toc);
    return length;
}

// The player's callback carries no context: it reaches the verb's state through these.
std::atomic<uint32_t> g_position { 0 };
std::atomic<bool> g_ended { false };

void onPosition(uint32_t position)
{
    if (position == VLR_END_OF_TRACK)
        g_ended = true;
    else
        g_position = position;
}

std::string clock(uint32_t sectors)
{
    const uint32_t seconds = sectors / 75;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

// Player ownership for the verb's lifetime.
struct PlayerHandle {
    TrackPlayer* player = nullptr;
    ~PlayerHandle() { TRACKPLAY_DeleteInstance(player); }
};

} // namespace

int verbPlay(int argc, char** argv)
{
    Request request;
    if (!parseRequest(argc, argv, request)) {
        return cli::usageError("play");
    }
    const uint32_t length = trackLength(request);
    if (!length)
        return 1;

    PlayerHandle handle;
    if (!TRACKPLAY_CreateInstance(&handle.player) || !handle.player) {
        std::fprintf(stderr, "vellora-cli: the player could not be made\n");
        return 1;
    }
    TrackPlayer& player = *handle.player;
    if (!player.Open(request.drive, request.track, onPosition)) {
        std::fprintf(stderr, "vellora-cli: drive %c: could not be opened\n", request.drive);
        return 1;
    }
    cli::InterruptCatcher interrupts;
    player.SetPosition(0);
    if (!player.Play()) {
        std::fprintf(stderr, "vellora-cli: playback could not start\n");
        return 1;
    }

    const bool terminal = isatty(fileno(stdout)) != 0;
    const std::string total = clock(length);
    const auto started = std::chrono::steady_clock::now();
    const auto limit = std::chrono::seconds(request.seconds);
    std::string shown;
    bool interrupted = false;
    bool timeUp = false;
    while (!g_ended) {
        if (cli::InterruptCatcher::requested()) {
            interrupted = true;
            break;
        }
        if (request.seconds && std::chrono::steady_clock::now() - started >= limit) {
            timeUp = true;
            break;
        }
        // The position leads what is heard by the sound still queued (up to about three seconds).
        const std::string now = clock(g_position);
        if (now != shown) {
            shown = now;
            std::printf(terminal ? "\rTrack %02d  %s / %s" : "Track %02d  %s / %s\n", request.track,
                now.c_str(), total.c_str());
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (g_ended) {
        // The end is reported when the last sector is handed to the output; let the queued
        // sound play out (the output holds at most about three seconds).
        for (int i = 0; i < 32 && !cli::InterruptCatcher::requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    player.Stop();
    if (terminal)
        std::printf("\n");
    std::printf("%s\n", interrupted ? "stopped" : timeUp ? "time up" : "end of track");
    std::fflush(stdout);
    return interrupted ? 130 : 0;
}
