// Disc metadata from the MusicBrainz web service: the disc id lookup, the fuzzy table-of-contents
// lookup when the id is unknown, and each release's front cover.
#pragma once

#include "meta/meta_settings.h"
#include "meta/metadata_provider.h"

namespace vlr::meta {

class MusicBrainzProvider final : public MetadataProvider {
public:
    explicit MusicBrainzProvider(MetaSettings settings)
        : settings_(std::move(settings))
    { }
    Source source() const override { return Source::MusicBrainz; }
    LookupResult lookup(const DiscQuery& disc, const std::atomic<bool>& cancel) override;

private:
    MetaSettings settings_;
};

} // namespace vlr::meta
