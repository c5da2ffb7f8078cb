/*
 * Builds the CTDB lookup request from the disc layout and turns the HTTP reply into a CtdbLookup.
 * The status is Found only with parsed entries, NotInDatabase on 404 or on a reply without
 * entries, and Failed with error set otherwise. The URL is filled in on every path.
 */
#include "verify/ctdb_lookup.h"

#include "meta/service_agent.h"

#include "common/http_client.h"

namespace vlr::verify {

std::string ctdbToc(const DiscLayout& disc)
{
    std::string toc;
    for (const auto& t : disc.tracks)
        toc += (t.audio ? "" : "-") + std::to_string(t.start) + ":";
    return toc + std::to_string(disc.leadout);
}

std::string ctdbLookupUrl(const std::string& base, const DiscLayout& disc)
{
    std::string url = base;
    // Trailing slashes are dropped so base and path join with a single '/'.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // ':' and '-' are left as they are: the service reads the TOC as sent.
    return url + "/lookup2.php?version=3&ctdb=1&fuzzy=0&metadata=none&toc=" + ctdbToc(disc);
}

CtdbLookup lookupCtdb(const std::string& base, const DiscLayout& disc, const std::atomic<bool>* cancel)
{
    CtdbLookup lookup;
    lookup.url = ctdbLookupUrl(base, disc);
    // No request is made for a disc without audio, and status stays Failed.
    if (audioTrackIndexes(disc).empty()) {
        lookup.error = "the disc has no audio tracks";
        return lookup;
    }
    vlr::http::Request request;
    request.url = lookup.url;
    request.userAgent = serviceUserAgent();
    request.maxBytes = kMaxCtdbReplyBytes;
    request.cancel = cancel;
    const vlr::http::Reply reply = vlr::http::get(request);
    if (!reply.transferred) {
        lookup.reached = reply.tooLarge; // a reply too large to take is still an answer
        lookup.error = reply.error;
        return lookup;
    }
    lookup.reached = true;
    if (reply.status == 404) {
        lookup.status = CtdbLookup::Status::NotInDatabase;
        return lookup;
    }
    if (reply.status != 200) {
        lookup.error = "server answered HTTP " + std::to_string(reply.status);
        return lookup;
    }
    // On a refused body parseCtdbReply has already emptied entries and set error; status stays
    // Failed with reached true.
    if (!parseCtdbReply(reply.body, lookup.entries, lookup.error))
        return lookup;
    // Metadata alone (no checksums) says nothing of a rip.
    lookup.status = lookup.entries.empty() ? CtdbLookup::Status::NotInDatabase : CtdbLookup::Status::Found;
    return lookup;
}

} // namespace vlr::verify
