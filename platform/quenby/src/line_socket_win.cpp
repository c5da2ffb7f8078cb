// The Winsock side of the line connection: non-blocking connect, WSAPoll with deadlines and stop checks.
#include "line_connection.h"

#include "library_state.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quenby {

namespace {

// Waits come in slices so that a stop request is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(50);

// Deleter for the unique_ptr, so the address list is freed on every return from open.
struct AddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// FormatMessageA returns the length it wrote, or 0 on failure. A failure leaves an empty text, and
// the fallback "socket error N" is used.
std::string socketMessage(int code)
{
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string message(text, n);
    // Trailing CR, LF and periods are trimmed, so the message reads well after "cannot connect: "
    // or "send: ".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "socket error " + std::to_string(code) : message;
}

// Winsock is started once per process and left running: it ends with the process.
bool startWinsock(std::string& error)
{
    // call_once makes concurrent first calls start Winsock exactly once. result is kept, so every
    // later call reports the same failure.
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] {
        WSADATA data;
        result = WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (result != 0)
        error = "Winsock does not start: " + socketMessage(result);
    return result == 0;
}

// There is no stop descriptor here, so every wait is cut into slices of at most 50 ms and the stop
// flag is checked between them.
bool waitFor(SOCKET s, short events, LineConnection::Clock::time_point deadline, std::string& error)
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
        WSAPOLLFD p { s, events, 0 };
        // duration_cast rounds down; the extra millisecond stops a sub-millisecond remainder from
        // becoming a timeout of 0 and spinning.
        const int n = WSAPoll(&p, 1, static_cast<int>(std::min(left, kSlice).count()) + 1);
        if (n == SOCKET_ERROR) {
            error = socketMessage(WSAGetLastError());
            return false;
        }
        // Any reported event ends the wait, errors and hang-ups included; the caller's own call
        // then reveals a failure.
        if (n > 0)
            return true;
    }
}

} // namespace

std::optional<LineConnection> LineConnection::open(
    const std::string& host, int port, const NetLimits& limits, std::string& error)
{
    // Winsock must be running before getaddrinfo or any socket call.
    if (!startWinsock(error))
        return std::nullopt;
    const auto start = Clock::now();
    const auto deadline = start + limits.total;
    const auto connectDeadline = std::min(deadline, start + limits.connect);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        // On Windows, getaddrinfo returns a Winsock error code, so socketMessage can describe it.
        error = std::string("cannot resolve ") + host + ": " + socketMessage(rc);
        return std::nullopt;
    }
    std::unique_ptr<addrinfo, AddrInfoFree> addresses(found);
    error = "no address for " + host;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
        const SOCKET s = WSASocketW(
            a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
            error = socketMessage(WSAGetLastError());
            continue;
        }
        // Built before the socket is made non-blocking, so closesocket runs on every continue
        // below.
        LineConnection connection(static_cast<Socket>(s), deadline);
        u_long nonBlocking = 1;
        // WSASocketW has no non-blocking flag, so FIONBIO sets it separately; connect would
        // otherwise block past the deadline.
        if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
            error = socketMessage(WSAGetLastError());
            continue;
        }
        if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            const int code = WSAGetLastError();
            // WSAEWOULDBLOCK is how Winsock reports that a non-blocking connect is still under
            // way; any other code fails this address.
            if (code != WSAEWOULDBLOCK) {
                error = "cannot connect: " + socketMessage(code);
                continue;
            }
            // A failed connect ends the wait as well (or the deadline does); SO_ERROR tells which it was.
            if (!waitFor(s, POLLWRNORM, connectDeadline, error)) {
                error = "connect: " + error;
                continue;
            }
            int soError = 0;
            int length = sizeof soError;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length) != 0
                || soError != 0) {
                error = "cannot connect: " + socketMessage(soError ? soError : WSAGetLastError());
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
        closesocket(static_cast<SOCKET>(socket_));
}

bool LineConnection::send(const std::string& text, std::string& error)
{
    const SOCKET s = static_cast<SOCKET>(socket_);
    size_t done = 0;
    while (done < text.size()) {
        if (!waitFor(s, POLLWRNORM, deadline_, error))
            return false;
        // send takes an int length, so each call is capped at 1 MiB. A 3 MiB text takes at least
        // three sends, each after its own wait.
        const int chunk = static_cast<int>(std::min<size_t>(text.size() - done, 1 << 20));
        const int n = ::send(s, text.data() + done, chunk, 0);
        if (n == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            // A would-block or interrupted send goes back to waiting for writability.
            if (code == WSAEWOULDBLOCK || code == WSAEINTR)
                continue;
            error = "send: " + socketMessage(code);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

long LineConnection::receiveSome(char* buffer, size_t size, std::string& error)
{
    const SOCKET s = static_cast<SOCKET>(socket_);
    for (;;) {
        if (!waitFor(s, POLLRDNORM, deadline_, error))
            return -1;
        // The size is capped at 1 MiB because recv takes an int. A return of 0 means the peer
        // closed and is passed on as it is.
        const int n = ::recv(s, buffer, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
        if (n == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            if (code == WSAEWOULDBLOCK || code == WSAEINTR)
                continue;
            error = "receive: " + socketMessage(code);
            return -1;
        }
        return n;
    }
}

} // namespace quenby
