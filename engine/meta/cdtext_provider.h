// Disc metadata from what the disc says itself: CD-Text on a real drive, the cue sheet's text commands
// on a disc image (both through the CD reader component).
#pragma once

#include "meta/metadata_provider.h"

namespace vlr::meta {

class CdTextProvider final : public MetadataProvider {
public:
    Source source() const override { return Source::CdText; }
    LookupResult lookup(const DiscQuery& disc, const std::atomic<bool>& cancel) override;
};

} // namespace vlr::meta
