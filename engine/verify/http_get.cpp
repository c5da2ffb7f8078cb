/*
 * Fetches one URL with libcurl and collects the body into HttpReply under a size cap. httpGet sets
 * up an easy handle with http and https only, no redirects, an optional proxy from the environment
 * and two timeouts. perform drives that handle through a multi handle, so the cancel flag is
 * checked between waits of at most kCancelPollMs. takeBytes, the write callback, appends to the
 * body through Sink and refuses any chunk that would pass maxBytes. The reply carries either the
 * failure or the HTTP status.
 */
#include "verify/http_get.h"

#include "build_settings.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace vlr::verify {

namespace {

// Passed to takeBytes through CURLOPT_WRITEDATA. body points at the reply's body, which outlives
// the transfer.
struct Sink {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
};

size_t takeBytes(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // With maxBytes 100 and 90 bytes held, a 20-byte chunk makes 110 and stops the transfer; no
    // part of the chunk is kept.
    if (sink->body->size() + bytes > sink->maxBytes) {
        // Lets httpGet report the size limit instead of the write error curl raises for the
        // refused chunk.
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How often a transfer that waits for the server looks at the stop request: a user's stop is heard
// within this, not only when curl next reports progress (up to a second) or gives up.
constexpr int kCancelPollMs = 50;

// Runs the transfer, looking at cancel between waits; CURLE_ABORTED_BY_CALLBACK when it was set.
CURLcode perform(CURL* easy, const std::atomic<bool>* cancel)
{
    // The multi handle is destroyed on return, after the easy handle has been removed from it.
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    // Starts as the cancel result, so a break on the flag reports cancelled.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running;) {
        if (cancel && cancel->load())
            break;
        // A failed multi call is reported as CURLE_FAILED_INIT.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
            // Once nothing runs, the finished transfer's own result is taken; a missing done
            // message counts as a receive error.
            code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
        } else {
            // Waits up to kCancelPollMs for activity before checking the flag again.
            curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMs, nullptr);
        }
    }
    // Detaching the easy handle lets httpGet still read its info and clean it up.
    curl_multi_remove_handle(multi.get(), easy);
    return code;
}

} // namespace

HttpReply httpGet(const std::string& url, size_t maxBytes, const std::atomic<bool>* cancel,
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout)
{
    HttpReply reply;
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        reply.error = "cannot start a transfer";
        return reply;
    }
    Sink sink { &reply.body, maxBytes, false };
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout.count()));
    const char* proxy = std::getenv("VELLORA_HTTP_PROXY");
    // Uses the proxy from the environment variable when it is set.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy ? proxy : "");
    const std::string agent
        = std::string("Vellora/") + VELLORA_VERSION_TEXT + " ( " + VELLORA_BUILD_HOMEPAGE_URL + " )";
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takeBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = perform(c, cancel);
    reply.tooLarge = sink.tooLarge;
    // Checked before the curl code, because the refused write also makes curl fail.
    if (sink.tooLarge) {
        reply.error = "answer larger than " + std::to_string(maxBytes) + " bytes";
        return reply;
    }
    if (code != CURLE_OK) {
        reply.error = code == CURLE_ABORTED_BY_CALLBACK ? "cancelled" : curl_easy_strerror(code);
        return reply;
    }
    // The status is read only on success. Any HTTP status, error statuses included, counts as
    // transferred, so callers must check status.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.transferred = true;
    return reply;
}

} // namespace vlr::verify
