// An HTTP/1.0 server of the tests' own on 127.0.0.1 for the metadata services: each request's target
// goes to a function that says what to answer (status, headers, body, or nothing at all).
#pragma once

#include "loopback_server.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace metatest {

struct WebAnswer {
    WebAnswer(int status_ = 200, std::string body_ = {}, std::vector<std::string> headers_ = {},
        bool silent_ = false)
        : status(status_)
        , body(std::move(body_))
        , headers(std::move(headers_))
        , silent(silent_)
    { }
    int status = 200;
    std::string body;
    std::vector<std::string> headers; // "Location: /x"
    bool silent = false; // read the request, then say nothing until the client gives up
};

class WebServer {
public:
    explicit WebServer(std::function<WebAnswer(const std::string& target)> answer);
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }
    // Request targets in arrival order.
    std::vector<std::string> targets() const;
    // Every header line received (all requests), without line ends.
    std::vector<std::string> headerLines() const;

private:
    struct Log {
        std::mutex lock;
        std::vector<std::string> targets;
    };
    std::shared_ptr<Log> log_ = std::make_shared<Log>();
    std::unique_ptr<lookuptest::LoopbackServer> server_;
};

// A fixture of tests/meta/fixtures, with every "@DISCID@" replaced by discId.
std::string fixture(const std::string& name, const std::string& discId = "");

} // namespace metatest
