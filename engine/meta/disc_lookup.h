// A whole lookup: the sources in order (local store, CD-Text, MusicBrainz, the CUETools database, CDDB) up to
// the first that knows the disc, or the one source the user picked.
#pragma once

#include "meta/meta_settings.h"
#include "meta/metadata_provider.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vlr::meta {

struct LookupOutcome {
    std::vector<DiscMetadata> candidates;
    std::vector<std::string> notices; // one line each, for the user
    bool failed = false; // a source could not answer and none found the disc
};

// only: Source::None for every source in order.
std::vector<std::unique_ptr<MetadataProvider>> providersFor(Source only, const MetaSettings& settings);

LookupOutcome lookUpDisc(
    const DiscQuery& disc, Source only, const MetaSettings& settings, const std::atomic<bool>& cancel);

// An empty record of the disc: its tracks numbered, its ids filled in. What the user starts from when
// no source knows the disc.
DiscMetadata blankMetadata(const DiscQuery& disc);

} // namespace vlr::meta
