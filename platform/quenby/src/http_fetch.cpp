#include "http_fetch.h"

#include "cddb_protocol.h"
#include "library_state.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace quenby {

namespace {

struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool cut = false;
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const size_t room = t->maxBytes - t->body->size();
    if (bytes > room) {
        // Enough: keep what fits and end the transfer (curl then reports a write error).
        t->body->append(data, room);
        t->cut = true;
        return 0;
    }
    t->body->append(data, bytes);
    return bytes;
}

int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return stopRequested() ? 1 : 0;
}

struct EasyCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Runs one transfer on a multi handle whose waits also watch the library's stop signal: a stop ends
// the transfer at once, where the progress callback alone is asked only about once a second.
CURLcode performStoppable(CURL* c)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return curl_easy_perform(c);
    curl_multi_add_handle(multi, c);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
                result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (stopRequested()) {
            result = CURLE_ABORTED_BY_CALLBACK; // as the progress callback reports a stop
            break;
        }
        // curl_socket_t is unsigned on Windows: test the signal before it is converted.
        const int signal = stopSignal();
        curl_waitfd stop {};
        stop.fd = static_cast<curl_socket_t>(signal);
        stop.events = CURL_WAIT_POLLIN;
        const unsigned extra = signal >= 0 ? 1u : 0u;
        // Without a stop signal the progress callback and this bound see the stop.
        if (curl_multi_poll(multi, extra ? &stop : nullptr, extra, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, c);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace

bool isHostText(const std::string& host)
{
    const size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    if (name.empty() || name.size() > 253
        || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
            != std::string::npos)
        return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = host.substr(colon + 1);
    return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos
        && std::atoi(port.c_str()) > 0 && std::atoi(port.c_str()) < 65536;
}

std::string userAgent()
{
    return std::string(kClientName) + "/" + kClientVersion;
}

HttpResult httpGet(const std::string& url, size_t maxBytes, const NetLimits& limits)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpResult result;
    std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
    if (!curl) {
        result.error = "libcurl did not start";
        return result;
    }
    Transfer transfer { &result.body, maxBytes };
    const char* proxy = std::getenv("VELLORA_HTTP_PROXY");
    const std::string agent = userAgent();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // lookups run on threads of their own
    curl_easy_setopt(c, CURLOPT_PROXY, proxy ? proxy : ""); // "" keeps http_proxy & co. out
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = performStoppable(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.cut = transfer.cut;
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && transfer.cut)) {
        result.error = curl_easy_strerror(rc);
        return result;
    }
    if (result.status != 200) {
        result.error = "HTTP status " + std::to_string(result.status);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace quenby
