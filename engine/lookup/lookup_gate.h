// The engine's lookup and version-check threads, as far as its stop must know them. At stop no thread
// starts a call into the CDDB library or a callback of the program any more; callbacks already running
// get a bounded time to finish, and the threads a bounded time to end.
#pragma once

#include <chrono>
#include <functional>

namespace vlr {

// Counts a thread about to start; false when the engine is stopped (then no thread may start).
bool lookupThreadStarting();
// Balances lookupThreadStarting, as the thread's last act (or when it could not be started).
void lookupThreadEnded();

// Runs a call into the CDDB library unless the engine is stopping; false if dropped. A call already
// running when the stop comes is the library's to cut short.
bool callLibrary(const std::function<void()>& call);
// Runs a callback of the program unless the engine is stopping; false if dropped.
bool callProgram(const std::function<void()>& callback);

// Engine start: threads may run again.
void openLookups();
// Engine stop, before the CDDB library stops: nothing new starts; waits up to bound for running
// callbacks. False when one was still running.
bool quietLookups(std::chrono::milliseconds bound);
// Engine stop, after the CDDB library stopped: waits up to bound for the threads to end.
bool awaitLookupsEnd(std::chrono::milliseconds bound);

} // namespace vlr
