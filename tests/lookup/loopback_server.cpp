#include "loopback_server.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace lookuptest {

namespace {
// The longest a single fill() waits for data before it gives up on the connection.
constexpr auto kPatience = std::chrono::seconds(10);

#ifdef _WIN32
// Winsock's names for the few calls the server makes; its sockets are not inherited by default.
SOCKET native(SocketFd fd)
{
    return static_cast<SOCKET>(fd);
}
// Polls one socket for readability: above 0 ready, 0 timed out, below 0 an error; callers treat
// the last two alike and poll again.
int pollOne(SocketFd fd, int timeoutMs)
{
    WSAPOLLFD p { native(fd), POLLIN, 0 };
    return ::WSAPoll(&p, 1, timeoutMs);
}
void closeSocket(SocketFd fd)
{
    ::closesocket(native(fd));
}
SocketFd openSocket()
{
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    // INVALID_SOCKET becomes -1, so callers test for failure the same way on both systems.
    return s == INVALID_SOCKET ? -1 : static_cast<SocketFd>(s);
}
SocketFd acceptOne(SocketFd listening)
{
    const SOCKET s = ::accept(native(listening), nullptr, nullptr);
    return s == INVALID_SOCKET ? -1 : static_cast<SocketFd>(s);
}
long sendSome(SocketFd fd, const char* data, size_t size)
{
    return ::send(native(fd), data, static_cast<int>(size), 0);
}
long receiveSome(SocketFd fd, char* data, size_t size)
{
    return ::recv(native(fd), data, static_cast<int>(size), 0);
}
using AddressLength = int;
#else
int native(SocketFd fd)
{
    return static_cast<int>(fd);
}
int pollOne(SocketFd fd, int timeoutMs)
{
    pollfd p { native(fd), POLLIN, 0 };
    return ::poll(&p, 1, timeoutMs);
}
void closeSocket(SocketFd fd)
{
    ::close(native(fd));
}
SocketFd openSocket()
{
    // SOCK_CLOEXEC keeps the socket out of processes the tests start, such as vellora-cli run
    // through the shell.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
SocketFd acceptOne(SocketFd listening)
{
    return ::accept4(native(listening), nullptr, nullptr, SOCK_CLOEXEC);
}
long sendSome(SocketFd fd, const char* data, size_t size)
{
    // MSG_NOSIGNAL turns a write to a closed client into an error return, so SIGPIPE does not end
    // the test process.
    return ::send(native(fd), data, size, MSG_NOSIGNAL);
}
long receiveSome(SocketFd fd, char* data, size_t size)
{
    return ::recv(native(fd), data, size, 0);
}
using AddressLength = socklen_t;
#endif
} // namespace

Connection::~Connection()
{
    // The worker's Connection is destroyed when its handler returns, so closing here is how a
    // client sees the server hang up.
    closeSocket(fd_);
}

bool Connection::fill()
{
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    // Polls in 50 ms slices so a stop is seen within one slice; ends after kPatience with nothing
    // received.
    while (!server_.stopping() && std::chrono::steady_clock::now() < giveUp) {
        if (pollOne(fd_, 50) <= 0)
            continue;
        char chunk[4096];
        const long n = receiveSome(fd_, chunk, sizeof chunk);
        // 0 is an orderly close by the client and a negative value an error; both end reading.
        if (n <= 0)
            return false;
        pending_.append(chunk, static_cast<size_t>(n));
        // Returns after one chunk; readLine decides whether a whole line has arrived yet.
        return true;
    }
    return false;
}

std::optional<std::string> Connection::readLine()
{
    for (;;) {
        // Only whole lines leave pending_ and reach the record; bytes after the last LF stay
        // behind when the client closes.
        if (const size_t lf = pending_.find('\n'); lf != std::string::npos) {
            std::string line = pending_.substr(0, lf + 1);
            pending_.erase(0, lf + 1);
            server_.record(line);
            return line;
        }
        if (!fill())
            return std::nullopt;
    }
}

void Connection::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may write only part of the rest; the loop carries on from where it stopped.
        const long n = sendSome(fd_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return; // the client went away: what it missed is the test's to notice
        done += static_cast<size_t>(n);
    }
}

void Connection::waitForClose()
{
    // Discards whatever the client sends; ends on a close, a stop, or kPatience with no data.
    while (fill())
        pending_.clear();
}

LoopbackServer::LoopbackServer(Handler handler)
    : handler_(std::move(handler))
{
#ifdef _WIN32
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("loopback server: no Winsock");
#endif
    listenFd_ = openSocket();
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads back which one it chose.
    address.sin_port = 0;
    AddressLength length = sizeof address;
    if (listenFd_ < 0 || ::bind(native(listenFd_), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(native(listenFd_), 16) != 0
        || ::getsockname(native(listenFd_), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, once the socket and the port are set, because acceptLoop uses them at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    stop();
    // The acceptor is joined first: only it adds to workers_, so the list is final before it is
    // walked.
    acceptor_.join();
    // A handler blocked in readLine or waitForClose returns within one poll slice now that
    // stopping_ is set, and its worker then ends.
    for (auto& worker : workers_)
        worker.join();
    closeSocket(listenFd_);
#ifdef _WIN32
    ::WSACleanup();
#endif
}

void LoopbackServer::stop()
{
    stopping_ = true;
}

void LoopbackServer::acceptLoop()
{
    while (!stopping_) {
        if (pollOne(listenFd_, 50) <= 0)
            continue;
        const SocketFd fd = acceptOne(listenFd_);
        if (fd < 0)
            continue;
        // Counted before the worker starts, so a test that polls connections() knows a client got
        // through.
        ++connections_;
        workers_.emplace_back([this, fd] {
            Connection connection(fd, *this);
            handler_(connection);
        });
    }
}

std::vector<std::string> LoopbackServer::received() const
{
    // Returns a copy under the lock, since workers may still be appending.
    std::lock_guard guard(lock_);
    return received_;
}

void LoopbackServer::record(const std::string& line)
{
    std::lock_guard guard(lock_);
    received_.push_back(line);
}

LoopbackServer::Handler cddbpHandler(CddbpAnswers answers)
{
    // The answers are captured by value because the handler runs on worker threads after the
    // caller's CddbpAnswers may be gone.
    return [answers](Connection& c) {
        // The banner goes out first even when it refuses; the handler still answers whatever the
        // client sends after it.
        c.send(answers.banner);
        while (auto line = c.readLine()) {
            // Commands are matched by prefix only, so their arguments never change the reply.
            if (line->starts_with("cddb hello")) {
                c.send(answers.hello);
            } else if (line->starts_with("proto")) {
                c.send(answers.proto);
            } else if (line->starts_with("cddb query")) {
                c.send(answers.query);
            } else if (line->starts_with("cddb read")) {
                c.send(answers.read);
                // Returning closes the socket straight after the read answer, ending mid-answer
                // when the answer has no dot.
                if (answers.closeAfterRead)
                    return;
            } else if (line->starts_with("quit")) {
                c.send("230 test CDDBP server closing connection.  Goodbye.\r\n");
                return;
            } else {
                c.send("500 Unrecognized command.\r\n");
            }
        }
    };
}

LoopbackServer::Handler httpHandler(std::function<HttpAnswer(const std::string& target)> answer)
{
    return [answer](Connection& c) {
        const auto requestLine = c.readLine();
        // A client that closes before sending a full request line gets no answer.
        if (!requestLine)
            return;
        // Headers are read up to the blank line only so that they are recorded; their contents are
        // not used.
        while (auto header = c.readLine())
            if (*header == "\r\n" || *header == "\n")
                break;
        // "GET /path HTTP/1.1\r\n" -> "/path"
        const size_t start = requestLine->find(' ') + 1;
        const std::string target = requestLine->substr(start, requestLine->find(' ', start) - start);
        const HttpAnswer a = answer(target);
        // Only 200 is labelled OK; any other status goes out with the Not Found text. Connection:
        // close is true, because the handler returns and the socket closes.
        c.send("HTTP/1.0 " + std::to_string(a.status) + (a.status == 200 ? " OK" : " Not Found")
            + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(a.body.size())
            + "\r\nConnection: close\r\n\r\n" + a.body);
    };
}

std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Every LF gets a CR before it, so the input must use bare LF: an existing CR LF would
        // become CR CR LF.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string fixture(const std::string& name)
{
    // LOOKUP_FIXTURE_DIR is a macro naming the directory that holds the fixtures.
    const std::string path = std::string(LOOKUP_FIXTURE_DIR) + "/" + name;
    // Binary mode keeps the bytes as stored, with no line-end translation on Windows.
    std::ifstream in(path, std::ios::binary);
    // A missing fixture throws, which fails the test that asked for it.
    if (!in)
        throw std::runtime_error("no fixture " + path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace lookuptest
