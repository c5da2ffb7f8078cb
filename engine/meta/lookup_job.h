// One lookup on a thread of its own: cancellable, waited for, joined by its owner.
#pragma once

#include "meta/disc_lookup.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vlr::meta {

class LookupJob {
public:
    LookupJob(DiscQuery disc, Source only, MetaSettings settings);
    ~LookupJob(); // cancels and joins
    LookupJob(const LookupJob&) = delete;
    LookupJob& operator=(const LookupJob&) = delete;

    // ended runs on the job's thread with the outcome in place, before waiters are released.
    void start(std::function<void(const LookupOutcome&)> ended);
    void cancel() { cancel_ = true; }
    void wait();
    bool finished() const { return finished_.load(); }
    const DiscQuery& disc() const { return disc_; }
    // Valid once finished.
    const LookupOutcome& outcome() const { return outcome_; }

private:
    DiscQuery disc_;
    Source only_;
    MetaSettings settings_;
    std::atomic<bool> cancel_ { false };
    std::atomic<bool> finished_ { false };
    std::mutex lock_;
    std::condition_variable ended_;
    LookupOutcome outcome_;
    std::thread thread_;
};

} // namespace vlr::meta
