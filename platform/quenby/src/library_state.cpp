#include "library_state.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

#if defined(__linux__)
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace quenby {

namespace {

struct State {
    std::atomic<bool> stopped { false };
    std::mutex lock;
    std::condition_variable idle;
    int inFlight = 0;
#if defined(__linux__)
    int signal = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); // kept open for the process's life
#else
    int signal = -1;
#endif
};

// Never destroyed: a call still running at process exit must find it intact.
State& state()
{
    static auto* s = new State;
    return *s;
}

} // namespace

const std::atomic<bool>& stopRequested()
{
    return state().stopped;
}

int stopSignal()
{
    return state().signal;
}

void startLibrary()
{
    State& s = state();
    std::lock_guard guard(s.lock);
#if defined(__linux__)
    // Taken back before the flag clears, so a wait never sees the signal without the flag.
    uint64_t count = 0;
    if (s.signal >= 0 && ::read(s.signal, &count, sizeof count) < 0) {
        // Nothing to take back: it was not signalled.
    }
#endif
    s.stopped = false;
}

bool stopLibrary(std::chrono::milliseconds bound)
{
    State& s = state();
    std::unique_lock guard(s.lock);
    s.stopped = true;
#if defined(__linux__)
    const uint64_t one = 1;
    if (s.signal >= 0 && ::write(s.signal, &one, sizeof one) < 0) {
        // Only a counter at its limit refuses, and that one is readable already.
    }
#endif
    return s.idle.wait_for(guard, bound, [&] { return s.inFlight == 0; });
}

CallScope::CallScope()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    admitted_ = !s.stopped;
    if (admitted_)
        ++s.inFlight;
}

CallScope::~CallScope()
{
    if (!admitted_)
        return;
    State& s = state();
    std::lock_guard guard(s.lock);
    if (--s.inFlight == 0)
        s.idle.notify_all();
}

} // namespace quenby
