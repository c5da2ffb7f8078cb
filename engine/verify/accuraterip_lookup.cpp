/*
 * Builds the address of a disc's AccurateRip entry from base and the id's path, fetches it with
 * the service user agent, the reply size limit and an optional cancel flag, and folds the outcome
 * into an ArLookup. A failed transfer leaves reached false. A 404 means NotInDatabase. Any other
 * non-200 status, or a body parseReply rejects, stays Failed with reached true.
 */
#include "verify/accuraterip_lookup.h"

#include "meta/service_agent.h"

#include "common/http_client.h"

namespace vlr::verify {

std::string accurateRipUrl(const std::string& base, const AccurateRipId& id)
{
    std::string url = base;
    // Trailing slashes are trimmed, so "a/" and "a" both give "a/accuraterip/<path>".
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + "/accuraterip/" + id.path();
}

ArLookup lookupAccurateRip(const std::string& base, const AccurateRipId& id, const std::atomic<bool>* cancel)
{
    ArLookup lookup;
    lookup.url = accurateRipUrl(base, id);
    // No request is sent for a disc without audio tracks, though url is still filled in.
    if (id.audioTracks == 0) {
        lookup.error = "the disc has no audio tracks";
        return lookup;
    }
    vlr::http::Request request;
    request.url = lookup.url;
    request.userAgent = serviceUserAgent();
    request.maxBytes = kMaxReplyBytes;
    request.cancel = cancel;
    const vlr::http::Reply reply = vlr::http::get(request);
    if (!reply.transferred) {
        lookup.error = reply.error;
        return lookup;
    }
    lookup.reached = true;
    if (reply.status == 404) {
        lookup.status = ArLookup::Status::NotInDatabase;
        return lookup;
    }
    if (reply.status != 200) {
        lookup.error = "server answered HTTP " + std::to_string(reply.status);
        return lookup;
    }
    // parseReply sets the error; status stays Failed.
    if (!parseReply(reply.body, id, lookup.chunks, lookup.error))
        return lookup;
    lookup.status = ArLookup::Status::Found;
    return lookup;
}

} // namespace vlr::verify
