#include "library_state.h"

#include <condition_variable>
#include <mutex>

namespace quenby {

namespace {

struct State {
    std::atomic<bool> stopped { false };
    std::mutex lock;
    std::condition_variable idle;
    int inFlight = 0;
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

void startLibrary()
{
    std::lock_guard guard(state().lock);
    state().stopped = false;
}

bool stopLibrary(std::chrono::milliseconds bound)
{
    State& s = state();
    std::unique_lock guard(s.lock);
    s.stopped = true;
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
