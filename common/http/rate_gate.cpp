#include "common/http_client.h"

#include <mutex>
#include <thread>

namespace vlr::http {

namespace {

std::mutex& gateLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool RateGate::pass(const std::atomic<bool>* cancel)
{
    // Holding the lock while waiting queues the callers: each gets its own slot in turn.
    std::lock_guard lock(gateLock());
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (used_) {
        const auto due = last_ + interval_;
        while (std::chrono::steady_clock::now() < due) {
            if (cancelled())
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                due - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
        }
    }
    last_ = std::chrono::steady_clock::now();
    used_ = true;
    return !cancelled();
}

} // namespace vlr::http
