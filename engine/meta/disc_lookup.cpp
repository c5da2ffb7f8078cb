/*
 * Builds the metadata sources in a fixed order and runs them one after another until one returns
 * candidates. Notices are gathered from every source asked. failed in the outcome is set only when
 * no source found the disc and at least one reported a failure. blankMetadata gives a record with
 * only track numbers and disc ids.
 */
#include "meta/disc_lookup.h"

#include "meta/cddb_provider.h"
#include "meta/cdtext_provider.h"
#include "meta/ctdb_provider.h"
#include "meta/local_store_provider.h"
#include "meta/musicbrainz_id.h"
#include "meta/musicbrainz_provider.h"

namespace vlr::meta {

std::vector<std::unique_ptr<MetadataProvider>> providersFor(Source only, const MetaSettings& settings)
{
    std::vector<std::unique_ptr<MetadataProvider>> all;
    all.push_back(std::make_unique<LocalStoreProvider>());
    all.push_back(std::make_unique<CdTextProvider>());
    all.push_back(std::make_unique<MusicBrainzProvider>(settings));
    all.push_back(std::make_unique<CtdbProvider>(settings));
    all.push_back(std::make_unique<CddbProvider>(settings));
    // Otherwise only providers whose source() matches are kept, none when no provider has that
    // source.
    if (only == Source::None)
        return all;
    std::vector<std::unique_ptr<MetadataProvider>> one;
    for (auto& p : all)
        if (p->source() == only)
            one.push_back(std::move(p));
    return one;
}

LookupOutcome lookUpDisc(
    const DiscQuery& disc, Source only, const MetaSettings& settings, const std::atomic<bool>& cancel)
{
    LookupOutcome outcome;
    bool anyFailed = false;
    for (const auto& provider : providersFor(only, settings)) {
        // Cancellation is checked between sources; the running source gets the same flag.
        if (cancel.load())
            break;
        LookupResult r = provider->lookup(disc, cancel);
        if (!r.notice.empty())
            outcome.notices.push_back(r.notice);
        anyFailed = anyFailed || r.failed;
        // The first source with candidates wins: later ones are not asked, and earlier failures
        // are not reported as failed.
        if (!r.candidates.empty()) {
            outcome.candidates = std::move(r.candidates);
            return outcome;
        }
    }
    outcome.failed = anyFailed;
    return outcome;
}

DiscMetadata blankMetadata(const DiscQuery& disc)
{
    DiscMetadata d;
    for (const auto& t : disc.tracks)
        d.tracks.push_back({ t.number, "", "", "", "", "", "", "" });
    DiscIds ids;
    std::string error;
    if (discIdsFor(disc, ids, error)) {
        d.freedbId = ids.freedb;
        d.mbDiscId = ids.musicBrainz;
    }
    return d;
}

} // namespace vlr::meta
