// The one HTTP(S) GET every web service of the program goes through: no proxy unless
// VELLORA_HTTP_PROXY names one, redirects only when asked (and then only to http or https), bounded in
// time and size, compressed answers accepted, and a cancel that is heard within 50 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::http {

class RateGate;

struct Request {
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string userAgent; // the client's name and version, as the services ask
    size_t maxBytes = 1 << 20;
    // A longer answer: its first maxBytes are kept (the reply says tooLarge), instead of refused.
    bool keepCut = false;
    bool followRedirects = false; // at most 5
    bool plainHttpOnly = false;
    std::chrono::milliseconds connectTimeout { 5000 };
    std::chrono::milliseconds totalTimeout { 15000 };
    const std::atomic<bool>* cancel = nullptr;
    // A descriptor that becomes readable when the caller stops (-1: none): wakes a waiting transfer.
    int stopFd = -1;
    // Waited at before the request, when the service asks for spacing between requests.
    RateGate* gate = nullptr;
};

struct Reply {
    bool transferred = false; // an HTTP answer arrived whole, or cut as asked (any status)
    long status = 0;
    std::string body;
    std::string contentType;
    bool tooLarge = false; // more than maxBytes: body holds only what fitted
    bool cancelled = false;
    std::string error; // why nothing usable arrived
};

Reply get(const Request& request);

// The text with every byte outside [A-Za-z0-9-._~] percent-encoded: safe inside a URL path or query.
std::string urlEncoded(std::string_view text);

// At most one request per interval across the whole process, for services that ask for it.
class RateGate {
public:
    explicit RateGate(std::chrono::milliseconds interval)
        : interval_(interval)
    { }
    // Waits until the interval since the last request has passed (false when cancel was set meanwhile),
    // then counts the caller's request as made now.
    bool pass(const std::atomic<bool>* cancel);

private:
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point last_ {};
    bool used_ = false;
};

} // namespace vlr::http
