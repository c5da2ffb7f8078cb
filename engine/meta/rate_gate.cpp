#include "meta/rate_gate.h"

#include <mutex>
#include <thread>

namespace vlr::meta {

namespace {

std::mutex& gateLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool RateGate::pass(const std::atomic<bool>& cancel)
{
    // Holding the lock while waiting queues the callers: each gets its own slot in turn.
    std::lock_guard lock(gateLock());
    if (used_) {
        const auto due = last_ + interval_;
        while (std::chrono::steady_clock::now() < due) {
            if (cancel.load())
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                due - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
        }
    }
    last_ = std::chrono::steady_clock::now();
    used_ = true;
    return !cancel.load();
}

RateGate& musicBrainzGate()
{
    static RateGate gate(std::chrono::milliseconds(1000));
    return gate;
}

} // namespace vlr::meta
