#include "line_connection.h"

#include "common/utf8.h"
#include "diagnostics.h"
#include "library_state.h"
#include "local_store.h"
#include "text_util.h"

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

// Waits come in slices so that a stop request is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(50);

struct AddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// Waits on fd until events, the deadline or a stop request.
bool waitFor(int fd, short events, LineConnection::Clock::time_point deadline, std::string& error)
{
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
        pollfd p { fd, events, 0 };
        const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()) + 1);
        if (n < 0 && errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
        if (n > 0)
            return true;
    }
}

} // namespace

std::optional<LineConnection> LineConnection::open(
    const std::string& host, int port, const NetLimits& limits, std::string& error)
{
    const auto start = Clock::now();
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
    error = "no address for " + host;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        LineConnection connection(fd, deadline);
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
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
                error = std::string("cannot connect: ") + std::strerror(soError ? soError : errno);
                continue;
            }
        }
        return connection;
    }
    return std::nullopt;
}

LineConnection::LineConnection(LineConnection&& other) noexcept
    : fd_(other.fd_)
    , deadline_(other.deadline_)
    , pending_(std::move(other.pending_))
    , received_(other.received_)
{
    other.fd_ = -1;
}

LineConnection::~LineConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LineConnection::wait(short events, std::string& error)
{
    return waitFor(fd_, events, deadline_, error);
}

bool LineConnection::send(const std::string& text, std::string& error)
{
    size_t done = 0;
    while (done < text.size()) {
        if (!wait(POLLOUT, error))
            return false;
        const ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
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

std::optional<std::string> LineConnection::readLine(std::string& error)
{
    // One byte beyond the limit is kept so the cut can step back to a character boundary.
    constexpr size_t kKeep = kMaxLineBytes + 1;
    std::string line;
    size_t length = 0;
    for (;;) {
        const size_t lf = pending_.find('\n');
        const size_t take = lf == std::string::npos ? pending_.size() : lf;
        if (line.size() < kKeep)
            line.append(pending_, 0, std::min(take, kKeep - line.size()));
        length += take;
        if (lf != std::string::npos) {
            pending_.erase(0, lf + 1);
            break;
        }
        pending_.clear();
        if (received_ > kMaxEntryBytes) {
            error = "answer larger than " + std::to_string(kMaxEntryBytes) + " bytes";
            return std::nullopt;
        }
        if (!wait(POLLIN, error))
            return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0) {
            error = std::string("receive: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) {
            error = "the server closed the connection mid-answer";
            return std::nullopt;
        }
        received_ += static_cast<size_t>(n);
        pending_.append(chunk, static_cast<size_t>(n));
    }
    if (length > kMaxLineBytes) {
        line.resize(vlr::utf8CutLength(line, kMaxLineBytes));
        warn("a line of %zu bytes in the answer: cut to %zu", length, line.size());
    } else if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace quenby
