#include "lookup/lookup_gate.h"

#include <condition_variable>
#include <mutex>

namespace vlr {

namespace {

struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    int threads = 0;
    int callbacks = 0;
};

// Never destroyed: a thread that outlived the engine's stop may still pass by at process exit.
Gate& gate()
{
    static auto* g = new Gate;
    return *g;
}

// Runs work counted in `counter` when the gate is open.
bool runCounted(int Gate::*counter, const std::function<void()>& work)
{
    Gate& g = gate();
    {
        std::lock_guard guard(g.lock);
        if (g.closed)
            return false;
        ++(g.*counter);
    }
    struct Leave {
        Gate& g;
        int Gate::*counter;
        ~Leave()
        {
            std::lock_guard guard(g.lock);
            --(g.*counter);
            g.changed.notify_all();
        }
    } leave { g, counter };
    work();
    return true;
}

} // namespace

bool lookupThreadStarting()
{
    Gate& g = gate();
    std::lock_guard guard(g.lock);
    if (g.closed)
        return false;
    ++g.threads;
    return true;
}

void lookupThreadEnded()
{
    Gate& g = gate();
    std::lock_guard guard(g.lock);
    --g.threads;
    g.changed.notify_all();
}

// Library calls are not waited for here: the library's own stop cuts those in flight short and waits
// for them, and one that slips past this check just as the stop comes finds the library stopped and
// returns at once.
bool callLibrary(const std::function<void()>& call)
{
    {
        Gate& g = gate();
        std::lock_guard guard(g.lock);
        if (g.closed)
            return false;
    }
    call();
    return true;
}

bool callProgram(const std::function<void()>& callback)
{
    return runCounted(&Gate::callbacks, callback);
}

void openLookups()
{
    Gate& g = gate();
    std::lock_guard guard(g.lock);
    g.closed = false;
}

bool quietLookups(std::chrono::milliseconds bound)
{
    Gate& g = gate();
    std::unique_lock guard(g.lock);
    g.closed = true;
    return g.changed.wait_for(guard, bound, [&] { return g.callbacks == 0; });
}

bool awaitLookupsEnd(std::chrono::milliseconds bound)
{
    Gate& g = gate();
    std::unique_lock guard(g.lock);
    return g.changed.wait_for(guard, bound, [&] { return g.threads == 0; });
}

} // namespace vlr
