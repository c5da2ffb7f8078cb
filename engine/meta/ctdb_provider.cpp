/*
 * Asks the CUETools database for a disc's metadata by its table of contents and turns each
 * returned record into a candidate. lookup builds the address with lookupUrl, fetches it over
 * HTTP, and parses the body with parseCtdbMetadata against the audio session's track count. It
 * then adds the computed disc ids and, for up to kMaxCovers records, tries their cover URLs until
 * one downloads. All cover downloads share one deadline, one settings timeout from the moment
 * parsing ends.
 */
#include "meta/ctdb_provider.h"

#include "meta/cover_art.h"
#include "meta/ctdb_metadata.h"
#include "meta/musicbrainz_id.h"
#include "meta/service_agent.h"
#include "verify/ctdb_lookup.h"

#include "common/http_client.h"

#include <chrono>

namespace vlr::meta {

namespace {

constexpr size_t kMaxCovers = 5; // per lookup, as for MusicBrainz
// With less time than this left before the deadline, no further cover fetch starts.
constexpr std::chrono::milliseconds kLeastCoverTime { 100 };
// DiscQuery offsets include the 150-sector lead-in; the layout for the database is built without
// it.
constexpr uint32_t kLeadIn = 150;

vlr::verify::DiscLayout layoutOf(const DiscQuery& disc)
{
    vlr::verify::DiscLayout layout;
    for (const auto& t : disc.tracks)
        layout.tracks.push_back({ static_cast<uint32_t>(t.number), t.offset - kLeadIn, !t.data });
    layout.leadout = disc.leadout - kLeadIn;
    return layout;
}

} // namespace

std::string CtdbProvider::lookupUrl(const std::string& base, const DiscQuery& disc)
{
    std::string url = base;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // ctdb=0: the metadata without the checksum entries, which verification asks for on its own.
    return url + "/lookup2.php?version=3&ctdb=0&fuzzy=0&metadata=default&toc="
        + vlr::verify::ctdbToc(layoutOf(disc));
}

LookupResult CtdbProvider::lookup(const DiscQuery& disc, const std::atomic<bool>& cancel)
{
    LookupResult result;
    // An empty address means lookups are off: an empty result, neither failed nor noted.
    if (settings_.ctdbUrl.empty() || cancel.load())
        return result;
    // The front offset is checked against the lead-in because layoutOf subtracts it from unsigned
    // offsets, which would otherwise wrap.
    if (!disc.valid() || disc.tracks.front().offset < kLeadIn) {
        result.failed = true;
        result.notice = "CUETools database: the table of contents makes no sense";
        return result;
    }
    vlr::http::Request request;
    request.url = lookupUrl(settings_.ctdbUrl, disc);
    request.userAgent = serviceUserAgent();
    request.maxBytes = vlr::verify::kMaxCtdbReplyBytes;
    request.totalTimeout = settings_.timeout;
    request.cancel = &cancel;
    const vlr::http::Reply reply = vlr::http::get(request);
    // A cancelled request returns quietly, without failure or notice.
    if (reply.cancelled)
        return result;
    if (!reply.transferred) {
        result.failed = true;
        result.notice = "CUETools database: " + reply.error;
        return result;
    }
    // 404: the database does not know the disc, which is not a failure.
    if (reply.status == 404)
        return result;
    if (reply.status != 200) {
        result.failed = true;
        result.notice = "CUETools database: HTTP status " + std::to_string(reply.status);
        return result;
    }
    const DiscQuery::AudioSession session = disc.audioSession();
    std::string error;
    // Example: an audio session of tracks 1 to 11 keeps only records with 11 tracks, numbered from
    // 1.
    auto records = parseCtdbMetadata(reply.body, session.last - session.first + 1, session.first, error);
    if (!records) {
        result.failed = true;
        result.notice = "CUETools database: " + error;
        return result;
    }
    DiscIds ids;
    // When the ids cannot be computed the candidates go out without disc ids.
    const bool haveIds = discIdsFor(disc, ids, error);
    const auto coverDeadline = std::chrono::steady_clock::now() + settings_.timeout;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            coverDeadline - std::chrono::steady_clock::now());
    };
    size_t wanted = 0;
    for (CtdbRecord& record : *records) {
        DiscMetadata& d = record.disc;
        if (haveIds) {
            d.mbDiscId = ids.musicBrainz;
            d.freedbId = ids.freedb;
        }
        // wanted counts records whose covers were tried, not covers found, so at most kMaxCovers
        // records spend time on downloads.
        if (settings_.coverArt && !record.coverUrls.empty() && wanted < kMaxCovers && !cancel.load()) {
            ++wanted;
            std::string why;
            for (const std::string& url : record.coverUrls) {
                // Stops at the first URL that downloads, or when less than kLeastCoverTime
                // remains; a failed URL moves on to the next, its reason discarded.
                if (left() < kLeastCoverTime || fetchCover(url, d.cover, left(), cancel, why))
                    break;
            }
        }
        result.candidates.push_back(std::move(d));
    }
    return result;
}

} // namespace vlr::meta
