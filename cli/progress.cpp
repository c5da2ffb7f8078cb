#include "progress.h"

#include "quiet.h"
#include "terminal.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kBarWidth = 30;

// Set in the handler and read from the engine's threads through the progress callbacks: a lock-free
// atomic is both safe in a signal handler and free of a data race between threads.
std::atomic<int> g_interrupted { 0 };
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    g_interrupted.store(1);
}

} // namespace

Progress::Progress(std::string label, std::FILE* out)
    : label_(std::move(label))
    , out_(out)
    , terminal_(isatty(fileno(out)) == 1)
{ }

void Progress::update(unsigned percent)
{
    if (quiet())
        return;
    percent = std::min(percent, 100u);
    // A plain stream gets a line per tenth only; a terminal gets every percent.
    const int shown = terminal_ ? static_cast<int>(percent) : static_cast<int>(percent / 10 * 10);
    if (shown == shown_)
        return;
    shown_ = shown;
    draw(static_cast<unsigned>(shown));
}

void Progress::draw(unsigned percent)
{
    if (!terminal_) {
        std::fprintf(out_, "%s: %u%%\n", label_.c_str(), percent);
        std::fflush(out_);
        return;
    }
    const int filled = static_cast<int>(percent) * kBarWidth / 100;
    std::fprintf(out_, "\r%s [%.*s%.*s] %3u%%", label_.c_str(), filled, "##############################",
        kBarWidth - filled, "------------------------------", percent);
    std::fflush(out_);
    open_ = true;
}

void Progress::finish(const char* outcome)
{
    // Quiet: an item that went well is not worth a line.
    if (quiet() && std::strcmp(outcome, "done") == 0)
        return;
    // Operations report the share done before each step, so the last report is below 100.
    if (terminal_ && std::strcmp(outcome, "done") == 0)
        draw(100);
    const Colours colours = outcomeColours(out_, outcome);
    if (terminal_ && open_)
        std::fprintf(out_, " %s%s%s\n", colours.on, outcome, colours.off);
    else
        std::fprintf(out_, "%s: %s%s%s\n", label_.c_str(), colours.on, outcome, colours.off);
    std::fflush(out_);
    open_ = false;
    shown_ = -1;
}

namespace {
struct sigaction g_oldInt, g_oldTerm;
} // namespace

InterruptCatcher::InterruptCatcher()
{
    g_interrupted.store(0);
    struct sigaction action { };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_oldInt);
    sigaction(SIGTERM, &action, &g_oldTerm);
}

InterruptCatcher::~InterruptCatcher()
{
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
}

bool InterruptCatcher::requested()
{
    return g_interrupted.load() != 0;
}

} // namespace cli
