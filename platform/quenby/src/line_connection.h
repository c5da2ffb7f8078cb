// A TCP connection that speaks in lines, with a deadline for everything and an eye on the library's
// stop request.
#pragma once

#include "net_limits.h"

#include <chrono>
#include <cstdint>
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
    // A socket descriptor, or the system's socket handle.
    using Socket = std::intptr_t;
    static constexpr Socket kNoSocket = -1;

    LineConnection(Socket socket, Clock::time_point deadline)
        : socket_(socket)
        , deadline_(deadline)
    { }
    // Waits for data and takes what came: the byte count, 0 when the peer closed, -1 (with error) on a
    // failure, the deadline or a stop request. The system's side is in line_socket*.cpp.
    long receiveSome(char* buffer, size_t size, std::string& error);

    Socket socket_;
    Clock::time_point deadline_;
    std::string pending_;
    size_t received_ = 0;
};

} // namespace quenby
