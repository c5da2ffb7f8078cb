/*
 * Runs a loopback HTTP/1.0 server for the metadata tests. For each connection it reads the request
 * line and the header lines up to the blank line, logs the target, asks the test's answer function
 * what to do, and then either stays silent or replies with a status line, Content-Length,
 * Connection: close, any extra headers and the body. Targets go into a mutex-guarded log that the
 * handler shares. Header lines come from what the loopback server itself received. fixture loads a
 * test file and fills in a disc id.
 */
#include "web_server.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace metatest {

WebServer::WebServer(std::function<WebAnswer(const std::string& target)> answer)
{
    auto log = log_;
    server_ = std::make_unique<lookuptest::LoopbackServer>([answer, log](lookuptest::Connection& c) {
        const auto requestLine = c.readLine();
        if (!requestLine)
            return;
        while (auto header = c.readLine())
            if (*header == "\r\n" || *header == "\n")
                break;
        const size_t start = requestLine->find(' ') + 1;
        const std::string target = requestLine->substr(start, requestLine->find(' ', start) - start);
        {
            std::lock_guard lock(log->lock);
            log->targets.push_back(target);
        }
        const WebAnswer a = answer(target);
        if (a.silent) {
            c.waitForClose();
            return;
        }
        std::string head = "HTTP/1.0 " + std::to_string(a.status)
            + " Answer\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& h : a.headers)
            head += h + "\r\n";
        c.send(head + "\r\n" + a.body);
    });
}

std::vector<std::string> WebServer::targets() const
{
    std::lock_guard lock(log_->lock);
    return log_->targets;
}

std::vector<std::string> WebServer::headerLines() const
{
    std::vector<std::string> lines;
    for (std::string line : server_->received()) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.find(": ") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

std::string fixture(const std::string& name, const std::string& discId)
{
    const std::string path = std::string(META_FIXTURE_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no fixture " + path);
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    for (size_t at; (at = text.find("@DISCID@")) != std::string::npos;)
        text.replace(at, 8, discId);
    return text;
}

} // namespace metatest
