// A TCP server of the tests' own on 127.0.0.1 (an ephemeral port): each connection is handed to a
// handler on a thread of its own; every byte received is kept so tests can check what a client sent.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lookuptest {

class LoopbackServer;

// A socket: a descriptor on POSIX systems, a Winsock SOCKET (pointer-sized) on Windows; -1 when none.
using SocketFd = std::intptr_t;

class Connection {
public:
    Connection(SocketFd fd, LoopbackServer& server)
        : fd_(fd)
        , server_(server)
    { }
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next line with its terminator ("proto 6\r\n"); nullopt when the client closed, the server
    // stops or 10 s pass.
    std::optional<std::string> readLine();
    void send(const std::string& bytes);
    // Waits, sending nothing, until the client goes away or the server stops.
    void waitForClose();

private:
    bool fill();

    SocketFd fd_;
    LoopbackServer& server_;
    std::string pending_;
};

class LoopbackServer {
public:
    using Handler = std::function<void(Connection&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_; }
    // Every line received so far, on all connections, in arrival order.
    std::vector<std::string> received() const;
    // Lets handlers waiting on clients give up.
    void stop();
    bool stopping() const { return stopping_; }

private:
    friend class Connection;
    void record(const std::string& line);
    void acceptLoop();

    Handler handler_;
    SocketFd listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ { false };
    std::atomic<int> connections_ { 0 };
    mutable std::mutex lock_;
    std::vector<std::string> received_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// Serves CDDBP: a banner, then one answer per command, looked up by the command's first words.
struct CddbpAnswers {
    std::string banner = "201 test CDDBP server v1.5PL0 ready\r\n";
    std::string hello = "200 Hello and welcome\r\n";
    std::string proto = "201 OK, CDDB protocol level now: 6\r\n";
    std::string query; // the whole answer to "cddb query"
    std::string read; // the whole answer to "cddb read"
    bool closeAfterRead = false; // hang up right after the read answer (mid-answer when it lacks ".")
};
LoopbackServer::Handler cddbpHandler(CddbpAnswers answers);

// Serves HTTP/1.0: the request line and headers are recorded; answer(path) gives status and body.
struct HttpAnswer {
    int status = 200;
    std::string body;
};
LoopbackServer::Handler httpHandler(std::function<HttpAnswer(const std::string& target)> answer);

// Turns LF line ends into CR LF, as a CDDB server sends them.
std::string crlf(const std::string& text);

// A fixture file of tests/lookup/fixtures.
std::string fixture(const std::string& name);

} // namespace lookuptest
