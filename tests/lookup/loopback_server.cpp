#include "loopback_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace lookuptest {

namespace {
constexpr auto kPatience = std::chrono::seconds(10);
} // namespace

Connection::~Connection()
{
    ::close(fd_);
}

bool Connection::fill()
{
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!server_.stopping() && std::chrono::steady_clock::now() < giveUp) {
        pollfd p { fd_, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        pending_.append(chunk, static_cast<size_t>(n));
        return true;
    }
    return false;
}

std::optional<std::string> Connection::readLine()
{
    for (;;) {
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
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return; // the client went away: what it missed is the test's to notice
        done += static_cast<size_t>(n);
    }
}

void Connection::waitForClose()
{
    while (fill())
        pending_.clear();
}

LoopbackServer::LoopbackServer(Handler handler)
    : handler_(std::move(handler))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listenFd_, 16) != 0
        || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    stop();
    acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
    ::close(listenFd_);
}

void LoopbackServer::stop()
{
    stopping_ = true;
}

void LoopbackServer::acceptLoop()
{
    while (!stopping_) {
        pollfd p { listenFd_, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        workers_.emplace_back([this, fd] {
            Connection connection(fd, *this);
            handler_(connection);
        });
    }
}

std::vector<std::string> LoopbackServer::received() const
{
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
    return [answers](Connection& c) {
        c.send(answers.banner);
        while (auto line = c.readLine()) {
            if (line->starts_with("cddb hello")) {
                c.send(answers.hello);
            } else if (line->starts_with("proto")) {
                c.send(answers.proto);
            } else if (line->starts_with("cddb query")) {
                c.send(answers.query);
            } else if (line->starts_with("cddb read")) {
                c.send(answers.read);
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
        if (!requestLine)
            return;
        while (auto header = c.readLine())
            if (*header == "\r\n" || *header == "\n")
                break;
        // "GET /path HTTP/1.1\r\n" -> "/path"
        const size_t start = requestLine->find(' ') + 1;
        const std::string target = requestLine->substr(start, requestLine->find(' ', start) - start);
        const HttpAnswer a = answer(target);
        c.send("HTTP/1.0 " + std::to_string(a.status) + (a.status == 200 ? " OK" : " Not Found")
            + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(a.body.size())
            + "\r\nConnection: close\r\n\r\n" + a.body);
    };
}

std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string fixture(const std::string& name)
{
    const std::string path = std::string(LOOKUP_FIXTURE_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no fixture " + path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace lookuptest
