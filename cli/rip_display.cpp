/*
 * Draws the progress of a multi-track rip and each track's outcome; the engine feeds update
 * through ripProgress, which also passes a pending Ctrl-C back as a request to stop. Tracks are
 * labelled through name before updates arrive, because labels_ is read by track number and an
 * unnamed track shows an empty label. A plain stream gets per-track lines at every tenth, a
 * terminal one line redrawn in place, and finish clears that line before printing an outcome.
 */
#include "rip_display.h"

#include "progress.h"
#include "quiet.h"
#include "terminal.h"

#include <cstring>
#include <unistd.h>

namespace cli {

namespace {
constexpr int kBarWidth = 20;
constexpr size_t kMostNameBytes = 60;
} // namespace

RipDisplay::RipDisplay(std::FILE* out)
    : out_(out)
    , terminal_(isatty(fileno(out)) == 1)
{ }

void RipDisplay::update(const VlrDiscRipProgress& p)
{
    if (quiet())
        return;
    if (!terminal_) {
        if (p.status != VLR_TRACK_RUNNING)
            return;
        const int tenth = static_cast<int>(p.trackPercent / 10 * 10);
        // try_emplace prints a track's first report even at 0%, then only when its tenth changes:
        // 37% after 30% is skipped, 41% prints 40%.
        auto [at, fresh] = shownTenth_.try_emplace(p.track, tenth);
        if (!fresh && at->second == tenth)
            return;
        at->second = tenth;
        std::fprintf(out_, "%s: %d%%\n", labels_[p.track].c_str(), tenth);
        std::fflush(out_);
        return;
    }
    // A change of status, such as a track ending, redraws even at the same percent, so the list of
    // running files stays current.
    if (static_cast<int>(p.overallPercent) == shownOverall_ && p.status == VLR_TRACK_RUNNING)
        return;
    shownOverall_ = static_cast<int>(p.overallPercent);
    std::string names;
    for (uint32_t i = 0; i < p.runningCount && i < 16; ++i)
        names += (names.empty() ? "" : ", ") + labels_[p.running[i]];
    if (names.size() > kMostNameBytes) {
        // Cuts at 57 bytes to leave room for the dots, stepping back over UTF-8 continuation bytes
        // so no character is split in two.
        size_t cut = kMostNameBytes - 3;
        while (cut > 0 && (static_cast<unsigned char>(names[cut]) & 0xC0) == 0x80)
            --cut;
        names = names.substr(0, cut) + "...";
    }
    const int filled = shownOverall_ * kBarWidth / 100;
    // The carriage return and erase-line sequence clear the old line first, so a shorter line
    // leaves nothing of the last one behind.
    std::fprintf(out_, "\r\033[K[%.*s%.*s] %3d%%  %s", filled, "####################", kBarWidth - filled,
        "--------------------", shownOverall_, names.c_str());
    std::fflush(out_);
    open_ = true;
}

void RipDisplay::finish(uint32_t track, const char* outcome)
{
    if (quiet() && std::strcmp(outcome, "done") == 0)
        return;
    // Clears an open bar line so the outcome gets a line of its own.
    endLine();
    const Colours colours = outcomeColours(out_, outcome);
    std::fprintf(out_, "%s: %s%s%s\n", labels_[track].c_str(), colours.on, outcome, colours.off);
    std::fflush(out_);
}

void RipDisplay::endLine()
{
    if (open_)
        std::fputs("\r\033[K", out_);
    open_ = false;
}

int32_t VLRCALL ripProgress(void* display, const VlrDiscRipProgress* progress)
{
    static_cast<RipDisplay*>(display)->update(*progress);
    // Returning 0 asks the engine to stop; 1 lets it go on.
    return InterruptCatcher::requested() ? 0 : 1;
}

} // namespace cli
