#include "verify/http_get.h"

#include "build_settings.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace vlr::verify {

namespace {

struct Sink {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* cancel;
};

size_t takeBytes(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink->body->size() + bytes > sink->maxBytes) {
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* sink = static_cast<Sink*>(user);
    return sink->cancel && sink->cancel->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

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
    Sink sink { &reply.body, maxBytes, false, cancel };
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout.count()));
    const char* proxy = std::getenv("VELLORA_HTTP_PROXY");
    curl_easy_setopt(c, CURLOPT_PROXY, proxy ? proxy : "");
    const std::string agent
        = std::string("Vellora/") + VELLORA_VERSION_TEXT + " ( " + VELLORA_BUILD_HOMEPAGE_URL + " )";
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takeBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(c);
    reply.tooLarge = sink.tooLarge;
    if (sink.tooLarge) {
        reply.error = "answer larger than " + std::to_string(maxBytes) + " bytes";
        return reply;
    }
    if (code != CURLE_OK) {
        reply.error = code == CURLE_ABORTED_BY_CALLBACK ? "cancelled" : curl_easy_strerror(code);
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.transferred = true;
    return reply;
}

} // namespace vlr::verify
