/*
 * Runs one libcurl GET per call on a fresh easy handle. The body is collected through a write
 * callback that enforces the size cap, and cancellation is polled through the progress callback.
 * The outcome is sorted into cancelled, too large, failed or transferred. Also builds the client
 * name and percent-encodes URL parts.
 */
#include "meta/web_client.h"

#include "build_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace vlr::meta {

namespace {

struct Transfer {
    WebReply* reply;
    size_t maxBytes;
    const std::atomic<bool>* cancel;
};

// The cap test subtracts instead of adding, so it cannot overflow, and the body never grows past
// maxBytes.
size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (bytes > t->maxBytes - t->reply->body.size()) {
        t->reply->tooLarge = true;
        // A short count makes libcurl stop with a write error; tooLarge tells webGet why.
        return 0; // ends the transfer: nothing past the cap is ever held
    }
    t->reply->body.append(data, bytes);
    return bytes;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

struct EasyCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListCleanup {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

std::string metadataUserAgent()
{
    return std::string("Vellora/") + VELLORA_VERSION_TEXT + " ( " + VELLORA_BUILD_HOMEPAGE_URL + " )";
}

// Example: "a b/c" becomes "a%20b%2Fc".
std::string urlEncoded(std::string_view text)
{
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

WebReply webGet(const WebRequest& request, const std::atomic<bool>& cancel)
{
    static std::once_flag ready;
    // libcurl's global setup must run once before any handle is made; call_once also covers
    // concurrent first callers.
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    WebReply reply;
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy) {
        reply.error = "libcurl did not start";
        return reply;
    }
    std::unique_ptr<curl_slist, ListCleanup> headers;
    for (const auto& h : request.headers)
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    Transfer transfer { &reply, request.maxBytes, &cancel };
    const char* proxy = std::getenv("VELLORA_HTTP_PROXY");
    const std::string agent = metadataUserAgent();
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy string makes libcurl use no proxy, including proxies set in its own
    // environment variables.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy ? proxy : "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    // Connecting may not take longer than the whole transfer is allowed.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::min(request.connectTimeout, request.totalTimeout).count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Without this the progress callback is never called, and cancelling only takes effect at the
    // timeout.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(c);
    // Status and content type are read even after a failure; status stays 0 when no answer came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.contentType = type;
    // Cancellation is checked first. A cap overrun also makes rc a write error, so tooLarge has to
    // be tested before the generic error.
    if (rc == CURLE_ABORTED_BY_CALLBACK || cancel.load()) {
        reply.cancelled = true;
        reply.error = "cancelled";
    } else if (reply.tooLarge) {
        reply.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
    } else if (rc != CURLE_OK) {
        reply.error = curl_easy_strerror(rc);
    } else {
        reply.transferred = true;
    }
    return reply;
}

} // namespace vlr::meta
