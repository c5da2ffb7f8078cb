/*
 * Downloads a cover image over HTTP and accepts it only when its first bytes are a JPEG or PNG
 * signature. fetchFrontCover builds the archive address from a release id and hands it to
 * fetchCover. Every failure leaves the CoverArt untouched and writes a reason to error.
 */
#include "meta/cover_art.h"

#include "meta/musicbrainz_reply.h"
#include "meta/service_agent.h"

#include "common/http_client.h"

namespace vlr::meta {

// Only the signature bytes are checked, not the rest of the image; a body shorter than a signature
// gives empty.
std::string imageMime(std::string_view b)
{
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF")
        return "image/jpeg";
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return "image/png";
    return {};
}

bool fetchCover(const std::string& url, CoverArt& cover, std::chrono::milliseconds timeout,
    const std::atomic<bool>& cancel, std::string& error)
{
    vlr::http::Request request;
    request.url = url;
    request.userAgent = serviceUserAgent();
    request.cancel = &cancel;
    request.maxBytes = kMaxCoverBytes;
    request.followRedirects = true;
    request.totalTimeout = timeout;
    const vlr::http::Reply reply = vlr::http::get(request);
    if (!reply.transferred) {
        error = "cover: " + reply.error;
        return false;
    }
    // 404 gets its own message, the case of a release without a front cover.
    if (reply.status == 404) {
        error = "no front cover in the archive";
        return false;
    }
    if (reply.status != 200) {
        error = "cover: HTTP status " + std::to_string(reply.status);
        return false;
    }
    const std::string mime = imageMime(reply.body);
    if (mime.empty()) {
        error = "cover: the answer is neither a JPEG nor a PNG image";
        return false;
    }
    cover.mime = mime;
    // cover is written only here, after every check has passed.
    cover.bytes.assign(reply.body.begin(), reply.body.end());
    return true;
}

bool fetchFrontCover(const std::string& baseUrl, const std::string& releaseId, CoverArt& cover,
    std::chrono::milliseconds timeout, const std::atomic<bool>& cancel, std::string& error)
{
    // The id is checked before it becomes part of the URL path; anything not in MBID form fails
    // without a request.
    if (!isMbid(releaseId)) {
        error = "no release id to fetch a cover for";
        return false;
    }
    return fetchCover(baseUrl + "/release/" + releaseId + "/front-500", cover, timeout, cancel, error);
}

} // namespace vlr::meta
