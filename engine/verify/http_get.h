// A small HTTP(S) GET for the database lookup: no redirects, no proxy unless VELLORA_HTTP_PROXY names
// one, connect and total timeouts, a cap on the body, cancellable.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace vlr::verify {

struct HttpReply {
    bool transferred = false; // a whole HTTP answer arrived (any status)
    long status = 0;
    std::string body;
    bool tooLarge = false;
    std::string error;
};

HttpReply httpGet(const std::string& url, size_t maxBytes, const std::atomic<bool>* cancel = nullptr,
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
    std::chrono::milliseconds totalTimeout = std::chrono::seconds(15));

} // namespace vlr::verify
