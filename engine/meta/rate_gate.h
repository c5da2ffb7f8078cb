// At most one request per interval across the whole process, as the MusicBrainz service asks.
#pragma once

#include <atomic>
#include <chrono>

namespace vlr::meta {

class RateGate {
public:
    explicit RateGate(std::chrono::milliseconds interval)
        : interval_(interval)
    { }
    // Waits until the interval since the last request has passed (false when cancel was set meanwhile),
    // then counts the caller's request as made now.
    bool pass(const std::atomic<bool>& cancel);

private:
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point last_ {};
    bool used_ = false;
};

// The one gate of the MusicBrainz web service.
RateGate& musicBrainzGate();

} // namespace vlr::meta
