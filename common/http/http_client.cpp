/*
 * Performs one HTTP GET through libcurl. get waits at the optional rate gate, sets up an easy
 * handle (protocols, redirects, proxy, timeouts, headers) and hands it to perform. perform drives
 * the handle through a multi handle so that the cancel flag and the stop descriptor are looked at
 * every kCancelPollMs. Body bytes reach onData, which appends them to the Reply through a Transfer
 * and ends the transfer once maxBytes would be passed. get then turns the curl result, the cancel
 * flag and the size cap into the Reply's error, cancelled and transferred fields.
 */
#include "common/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace vlr::http {

namespace {

// What onData reaches through CURLOPT_WRITEDATA: both pointers point into get's frame, which
// outlives the transfer.
struct Transfer {
    Reply* reply;
    const Request* request;
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The body never grows past maxBytes, so this cannot underflow. For example, with maxBytes
    // 1048576 and 1048000 already held, a 1000-byte chunk finds 576 bytes of room; with keepCut,
    // exactly those 576 are kept.
    const size_t room = t->request->maxBytes - t->reply->body.size();
    if (bytes > room) {
        // Nothing past the cap is ever held; ending the transfer makes curl report a write error.
        if (t->request->keepCut)
            t->reply->body.append(data, room);
        t->reply->tooLarge = true;
        // Returning a count other than bytes ends the transfer with CURLE_WRITE_ERROR; get tells
        // this apart from a real write error by tooLarge.
        return 0;
    }
    t->reply->body.append(data, bytes);
    return bytes;
}

// Deleters for unique_ptr, so that each handle and the header list are freed on every return path
// of get and perform.
struct EasyCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiCleanup {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListCleanup {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// How often a transfer that waits for the server looks at the cancel request: a user's stop is heard
// within this, not only when curl next reports progress (up to a second) or gives up.
constexpr int kCancelPollMs = 50;

// Runs the transfer, looking at the cancel request between waits; CURLE_ABORTED_BY_CALLBACK when set.
CURLcode perform(CURL* easy, const Request& request)
{
    // cancel is optional: a null pointer never cancels.
    const auto cancelled = [&request] { return request.cancel && request.cancel->load(); };
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    // Stays the result when the loop breaks on a cancel, so get reports the transfer as cancelled.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    // running starts at 1 so that the first pass drives the transfer; curl_multi_perform sets it
    // to 0 once the transfer has ended.
    for (int running = 1; running;) {
        if (cancelled())
            break;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
            // With a single easy handle, the first message is its completion; a missing message
            // counts as a receive error.
            code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
            break;
        }
        // curl_socket_t is unsigned on Windows: the descriptor is tested before it is converted.
        curl_waitfd stop {};
        // The number of extra descriptors handed to curl_multi_poll: 1 with a stop descriptor, 0
        // without.
        const unsigned extra = request.stopFd >= 0 ? 1u : 0u;
        if (extra) {
            stop.fd = static_cast<curl_socket_t>(request.stopFd);
            stop.events = CURL_WAIT_POLLIN;
        }
        // Sleeps until socket activity, until stopFd becomes readable, or for at most
        // kCancelPollMs; the loop then checks the cancel flag again.
        if (curl_multi_poll(multi.get(), extra ? &stop : nullptr, extra, kCancelPollMs, nullptr)
            != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    // Detaching before the multi handle is cleaned up leaves the easy handle whole, so get can
    // still read its status and content type.
    curl_multi_remove_handle(multi.get(), easy);
    return code;
}

} // namespace

std::string urlEncoded(std::string_view text)
{
    // Unreserved characters pass unchanged; every other byte becomes %XX in upper-case hex, for
    // example a space becomes "%20".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

Reply get(const Request& request)
{
    // call_once runs the global libcurl setup exactly once, before the first handle, even when
    // several threads call get at the same time.
    static std::once_flag ready;
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Reply reply;
    // A cancel while waiting at the gate returns before any handle is made; status stays 0.
    if (request.gate && !request.gate->pass(request.cancel)) {
        reply.cancelled = true;
        reply.error = "cancelled";
        return reply;
    }
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy) {
        reply.error = "libcurl did not start";
        return reply;
    }
    std::unique_ptr<curl_slist, ListCleanup> headers;
    for (const auto& h : request.headers)
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    Transfer transfer { &reply, &request };
    const char* proxy = std::getenv("VELLORA_HTTP_PROXY");
    const char* protocols = request.plainHttpOnly ? "http" : "http,https";
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // transfers run on threads of their own
    curl_easy_setopt(c, CURLOPT_PROXY, proxy ? proxy : ""); // "" keeps http_proxy & co. out
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    // The connect timeout never exceeds the total timeout: with connect 5000 ms and total 3000 ms,
    // 3000 is used.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::min(request.connectTimeout, request.totalTimeout).count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    const CURLcode rc = perform(c, request);
    // Status and content type are read even after a failure; the status stays 0 when no answer
    // came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.contentType = type;
    // The order matters. A cancel is checked first, so an abort it caused is never reported as a
    // curl error. Next, the cap without keepCut is an error. A write error caused by the cap under
    // keepCut still counts as transferred.
    if (rc == CURLE_ABORTED_BY_CALLBACK || (request.cancel && request.cancel->load())) {
        reply.cancelled = true;
        reply.error = "cancelled";
    } else if (reply.tooLarge && !request.keepCut) {
        reply.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
    } else if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && reply.tooLarge)) {
        reply.error = curl_easy_strerror(rc);
    } else {
        reply.transferred = true;
    }
    return reply;
}

} // namespace vlr::http
