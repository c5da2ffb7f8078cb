// The POSIX socket side of the line connection: non-blocking connect, poll with deadlines and stop checks.
#include "line_connection.h"

#include "library_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quenby {

namespace {

// Without a stop signal, waits come in slices so that a stop request is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(50);

// Deleter for the unique_ptr, so the address list is freed on every return from open.
struct AddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// Waits on fd until events, the deadline or a stop request.
bool waitFor(int fd, short events, LineConnection::Clock::time_point deadline, std::string& error)
{
    // The stop flag and the deadline are checked before every poll, so a wait never outlives
    // either.
    for (;;) {
        if (stopRequested()) {
            error = "stopped";
            return false;
        }
        const auto now = LineConnection::Clock::now();
        if (now >= deadline) {
            error = "timed out";
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const int stop = stopSignal();
        // The second entry is the stop descriptor. When there is none (-1), only the first entry
        // is passed to poll.
        pollfd p[2] = { { fd, events, 0 }, { stop, POLLIN, 0 } };
        // With a stop descriptor, poll waits for all the time that is left. Without one, it waits
        // at most 50 ms and then checks stopRequested again.
        const auto slice = stop >= 0 ? left : std::min(left, kSlice);
        // duration_cast rounds down, so 0.9 ms left would become a timeout of 0 and the loop would
        // spin. The extra millisecond makes it 1.
        const int n = ::poll(p, stop >= 0 ? 2 : 1, static_cast<int>(slice.count()) + 1);
        // EINTR goes round the loop again.
        if (n < 0 && errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
        // Only the socket's events end the wait, and revents also reports errors and hang-ups. If
        // only the stop descriptor fired, the next turn sees stopRequested and reports "stopped".
        if (n > 0 && p[0].revents != 0)
            return true;
    }
}

} // namespace

std::optional<LineConnection> LineConnection::open(
    const std::string& host, int port, const NetLimits& limits, std::string& error)
{
    const auto start = Clock::now();
    // The connect deadline is the earlier of the two limits. With connect 5000 and total 10000,
    // the connection must be made within 5 s. The connection itself keeps the total deadline for
    // sending and reading.
    const auto deadline = start + limits.total;
    const auto connectDeadline = std::min(deadline, start + limits.connect);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
        return std::nullopt;
    }
    std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
    // Preset so that an empty address list still reports something. Each failing address
    // overwrites it, so the last failure is the one returned.
    error = "no address for " + host;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        // Built before connect, so that its destructor closes fd whenever a continue moves on to
        // the next address.
        LineConnection connection(fd, deadline);
        // On a non-blocking socket, 0 means connected at once; EINPROGRESS means the wait below
        // decides.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                error = std::string("cannot connect: ") + std::strerror(errno);
                continue;
            }
            if (!waitFor(fd, POLLOUT, connectDeadline, error)) {
                error = "connect: " + error;
                continue;
            }
            int soError = 0;
            socklen_t length = sizeof soError;
            // Becoming writable does not mean the connect succeeded; SO_ERROR tells which it was.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
                error = std::string("cannot connect: ") + std::strerror(soError ? soError : errno);
                continue;
            }
        }
        // Returning moves the connection out, and the moved-from local no longer closes the
        // socket.
        return connection;
    }
    return std::nullopt;
}

LineConnection::~LineConnection()
{
    if (socket_ != kNoSocket)
        ::close(static_cast<int>(socket_));
}

// Waits for writability before each send and advances done by what was taken, so partial sends are
// resumed. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool LineConnection::send(const std::string& text, std::string& error)
{
    size_t done = 0;
    const int fd = static_cast<int>(socket_);
    while (done < text.size()) {
        if (!waitFor(fd, POLLOUT, deadline_, error))
            return false;
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0) {
            error = std::string("send: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns recv's count as it is: 0 means the peer closed. EAGAIN after a wake-up goes back to
// waiting.
long LineConnection::receiveSome(char* buffer, size_t size, std::string& error)
{
    const int fd = static_cast<int>(socket_);
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline_, error))
            return -1;
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0) {
            error = std::string("receive: ") + std::strerror(errno);
            return -1;
        }
        return static_cast<long>(n);
    }
}

} // namespace quenby
