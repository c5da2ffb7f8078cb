// Disc metadata from the CUETools database: its lookup asked for metadata alone (no checksums), by the
// disc's table of contents; the records it gathered from MusicBrainz, Discogs and freedb become the
// candidates, with the primary cover each names. Asked after MusicBrainz, for discs it does not know.
#pragma once

#include "meta/meta_settings.h"
#include "meta/metadata_provider.h"

namespace vlr::meta {

class CtdbProvider final : public MetadataProvider {
public:
    explicit CtdbProvider(MetaSettings settings)
        : settings_(std::move(settings))
    { }
    Source source() const override { return Source::Ctdb; }
    // No address (lookups off): nothing found, nothing said.
    LookupResult lookup(const DiscQuery& disc, const std::atomic<bool>& cancel) override;

    // <base>/lookup2.php?version=3&ctdb=0&fuzzy=0&metadata=default&toc=<TOC>
    static std::string lookupUrl(const std::string& base, const DiscQuery& disc);

private:
    MetaSettings settings_;
};

} // namespace vlr::meta
