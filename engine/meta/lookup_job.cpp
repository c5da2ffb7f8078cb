/*
 * Runs lookUpDisc on one thread per job. start launches the thread; it stores the outcome, runs
 * the caller's hook, then sets finished under the lock and wakes every waiter. The destructor sets
 * cancel and joins, so the outcome and hook never outlive the object.
 */
#include "meta/lookup_job.h"

namespace vlr::meta {

LookupJob::LookupJob(DiscQuery disc, Source only, MetaSettings settings)
    : disc_(std::move(disc))
    , only_(only)
    , settings_(std::move(settings))
{ }

LookupJob::~LookupJob()
{
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

void LookupJob::start(std::function<void(const LookupOutcome&)> ended)
{
    thread_ = std::thread([this, ended = std::move(ended)] {
        try {
            // An exception becomes a failed outcome with one notice, so the hook always gets an
            // outcome.
            outcome_ = lookUpDisc(disc_, only_, settings_, cancel_);
        } catch (const std::exception& e) {
            outcome_ = {};
            outcome_.failed = true;
            outcome_.notices.push_back(std::string("lookup failed: ") + e.what());
        }
        if (ended) {
            try {
                ended(outcome_);
            } catch (...) {
                // The caller's hook failing must not take the process with it.
            }
        }
        {
            // Setting finished under the lock keeps a waiter that has checked it but not yet slept
            // from missing the wake-up.
            std::lock_guard guard(lock_);
            finished_ = true;
        }
        ended_.notify_all();
    });
}

void LookupJob::wait()
{
    std::unique_lock guard(lock_);
    ended_.wait(guard, [&] { return finished_.load(); });
}

} // namespace vlr::meta
