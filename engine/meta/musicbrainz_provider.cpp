#include "meta/musicbrainz_provider.h"

#include "meta/cover_art.h"
#include "meta/musicbrainz_id.h"
#include "meta/musicbrainz_reply.h"
#include "meta/service_agent.h"

#include "common/http_client.h"

#include <chrono>

namespace vlr::meta {

namespace {

constexpr const char* kInclude = "inc=recordings+artist-credits+release-groups+isrcs+labels&fmt=json";
// A big box set's answer runs to a few hundred kilobytes; more is not a disc lookup's answer.
constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;
// Covers fetched per lookup: each is a request of its own to the archive.
constexpr size_t kMaxCovers = 5;
// Less of the covers' time budget than this left: the rest are not asked for.
constexpr std::chrono::milliseconds kLeastCoverTime { 100 };

// The one gate of the MusicBrainz web service: at most one request a second from the whole process.
vlr::http::RateGate& musicBrainzGate()
{
    static vlr::http::RateGate gate(std::chrono::milliseconds(1000));
    return gate;
}

// One request through the service's gate; a 503 (too many requests) is answered by one retry, which
// the gate holds back for a second.
vlr::http::Reply ask(
    const std::string& url, std::chrono::milliseconds timeout, const std::atomic<bool>& cancel)
{
    vlr::http::Request request;
    request.url = url;
    request.headers = { "Accept: application/json" };
    request.userAgent = serviceUserAgent();
    request.maxBytes = kMaxReplyBytes;
    request.totalTimeout = timeout;
    request.cancel = &cancel;
    request.gate = &musicBrainzGate();
    vlr::http::Reply reply;
    for (int attempt = 0; attempt < 2; ++attempt) {
        reply = vlr::http::get(request);
        if (!reply.transferred || reply.status != 503)
            break;
    }
    return reply;
}

} // namespace

LookupResult MusicBrainzProvider::lookup(const DiscQuery& disc, const std::atomic<bool>& cancel)
{
    LookupResult result;
    if (!settings_.musicBrainzRefused.empty()) {
        result.failed = true;
        result.notice = "MusicBrainz: " + settings_.musicBrainzRefused + "; MusicBrainz was not asked";
        return result;
    }
    DiscIds ids;
    std::string error;
    if (!discIdsFor(disc, ids, error)) {
        result.failed = true;
        result.notice = "MusicBrainz: " + error;
        return result;
    }
    const std::string base = settings_.musicBrainzUrl + "/ws/2/discid/";
    vlr::http::Reply reply = ask(base + ids.musicBrainz + "?" + kInclude, settings_.timeout, cancel);
    if (reply.transferred && reply.status == 404)
        reply = ask(base + "-?toc=" + ids.toc + "&" + kInclude, settings_.timeout, cancel);
    if (reply.cancelled)
        return result;
    if (!reply.transferred) {
        result.failed = true;
        result.notice = "MusicBrainz: " + reply.error;
        return result;
    }
    if (reply.status == 404)
        return result;
    if (reply.status != 200) {
        result.failed = true;
        result.notice = "MusicBrainz: HTTP status " + std::to_string(reply.status);
        return result;
    }
    const DiscQuery::AudioSession session = disc.audioSession();
    const auto releases = parseMusicBrainzReply(
        reply.body, ids.musicBrainz, session.last - session.first + 1, session.first, error);
    if (!releases) {
        result.failed = true;
        result.notice = "MusicBrainz: " + error;
        return result;
    }
    // One time budget for all covers: an archive that never answers costs the lookup one wait, not one
    // per release.
    const auto coverDeadline = std::chrono::steady_clock::now() + settings_.timeout;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            coverDeadline - std::chrono::steady_clock::now());
    };
    size_t wanted = 0, fetched = 0;
    bool outOfTime = false;
    for (const ReleaseCandidate& release : *releases) {
        DiscMetadata d = release.disc;
        d.mbDiscId = ids.musicBrainz;
        d.freedbId = ids.freedb;
        if (settings_.coverArt && release.hasFront && wanted < kMaxCovers && !cancel.load()) {
            ++wanted;
            std::string why;
            if (settings_.coverArtRefused.empty() && left() >= kLeastCoverTime
                && fetchFrontCover(settings_.coverArtUrl, d.mbReleaseId, d.cover, left(), cancel, why))
                ++fetched;
            outOfTime = outOfTime || left() < kLeastCoverTime;
        }
        result.candidates.push_back(std::move(d));
    }
    if (wanted && !settings_.coverArtRefused.empty())
        result.notice = "cover art: " + settings_.coverArtRefused + "; no covers were fetched";
    else if (outOfTime && wanted > fetched && !cancel.load())
        result.notice = "cover art: the archive did not answer within "
            + std::to_string(settings_.timeout.count() / 1000) + " s; " + std::to_string(wanted - fetched)
            + " of " + std::to_string(wanted) + " covers not fetched";
    return result;
}

} // namespace vlr::meta
