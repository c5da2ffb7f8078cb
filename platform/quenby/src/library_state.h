// Start and stop of the library. Stopping cuts running network exchanges short and waits a bounded
// time for the calls in flight to return; until the next start every call fails at once.
#pragma once

#include <atomic>
#include <chrono>

namespace quenby {

// Set while the library is stopped (or stopping); network loops poll it to give up early.
const std::atomic<bool>& stopRequested();
// A descriptor that turns readable when the stop comes (and stays so until the next start): network
// waits poll it beside their socket, so a stop ends them at once. -1 where there is none; those waits
// then poll stopRequested() in short slices.
int stopSignal();

void startLibrary();
// Returns true when no call was left in flight within the bound.
bool stopLibrary(std::chrono::milliseconds bound);

// Held by every call into the library for its whole run.
class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    // False when the library is stopped: the call must return at once.
    bool admitted() const { return admitted_; }

private:
    bool admitted_;
};

} // namespace quenby
