// A TCP connection that speaks in lines, with a deadline for everything and an eye on the library's
// stop request.
#pragma once

#include "net_limits.h"

#include <chrono>
#include <optional>
#include <string>

namespace quenby {

// A line is kept up to this many bytes; the rest of it is read and dropped.
inline constexpr size_t kMaxLineBytes = 8192;

class LineConnection {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to host:port; null with the reason on failure, timeout or stop.
    static std::optional<LineConnection> open(
        const std::string& host, int port, const NetLimits& limits, std::string& error);

    LineConnection(LineConnection&& other) noexcept;
    LineConnection& operator=(LineConnection&&) = delete;
    ~LineConnection();

    // Sends text as it is (the caller ends it with CR LF).
    bool send(const std::string& text, std::string& error);
    // The next line without its CR LF; nullopt when the peer closed, the time is up, the answer grew
    // beyond its limit or the library stops.
    std::optional<std::string> readLine(std::string& error);

private:
    LineConnection(int fd, Clock::time_point deadline)
        : fd_(fd)
        , deadline_(deadline)
    { }
    // Waits for the socket to be ready for events; false (with error) on timeout or stop.
    bool wait(short events, std::string& error);

    int fd_;
    Clock::time_point deadline_;
    std::string pending_;
    size_t received_ = 0;
};

} // namespace quenby
