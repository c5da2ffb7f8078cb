/*
 * Starts detached background threads for work, counting each with the lookup gate so that the
 * engine's stop can refuse new ones and wait for running ones to end.
 */
#include "lookup/lookup_thread.h"

#include "lookup/lookup_gate.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

namespace vlr {

VLR_THREAD startLookupThread(std::function<void()> work)
{
    static std::atomic<VLR_THREAD> lastHandle { 0 };
    if (!lookupThreadStarting())
        return 0;
    try {
        std::thread([work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "VLR_DLL: lookup thread: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "VLR_DLL: lookup thread: unknown failure\n");
            }
            lookupThreadEnded();
        }).detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VLR_DLL: no thread: %s\n", e.what());
        // A thread that never started must still balance the count, or awaitLookupsEnd waits out
        // its full bound.
        lookupThreadEnded();
        return 0;
    }
    return ++lastHandle;
}

} // namespace vlr
