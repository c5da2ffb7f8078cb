// HTTP(S) GET for the metadata services: bounded in time and size, cancellable, no proxy unless
// VELLORA_HTTP_PROXY names one, redirects only when asked (and then only to http or https).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace vlr::meta {

struct WebRequest {
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    size_t maxBytes = 1 << 20;
    bool followRedirects = false; // at most 5
    std::chrono::milliseconds connectTimeout { 5000 };
    std::chrono::milliseconds totalTimeout { 15000 };
};

struct WebReply {
    bool transferred = false; // an HTTP answer arrived whole (any status)
    long status = 0;
    std::string body;
    std::string contentType;
    bool tooLarge = false; // more than maxBytes: body holds only what fitted
    bool cancelled = false;
    std::string error; // why nothing usable arrived
};

WebReply webGet(const WebRequest& request, const std::atomic<bool>& cancel);

// "Vellora/<version> ( <home page> )", as the metadata services ask of a client.
std::string metadataUserAgent();

// The text with every byte outside [A-Za-z0-9-._~] percent-encoded: safe inside a URL path or query.
std::string urlEncoded(std::string_view text);

} // namespace vlr::meta
