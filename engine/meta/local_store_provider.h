// Disc metadata from the local CDDB store (xmcd files), and saving an edited disc there.
#pragma once

#include "meta/metadata_provider.h"

#include <filesystem>
#include <optional>

namespace quenby {
struct XmcdEntry;
}

namespace vlr::meta {

class LocalStoreProvider final : public MetadataProvider {
public:
    Source source() const override { return Source::LocalStore; }
    LookupResult lookup(const DiscQuery& disc, const std::atomic<bool>& cancel) override;
};

// An xmcd entry as disc metadata: "Artist / Album" split on the first " / ", DYEAR, DGENRE, EXTD, and
// "Artist / Title" track titles when the disc is by various artists (or every title has that form).
DiscMetadata metadataFromXmcd(const quenby::XmcdEntry& entry, const DiscQuery& disc);

// The xmcd text of a disc: DISCID, DTITLE, DYEAR, DGENRE, TTITLEn (with the artist when it differs
// from the album's), EXTD; values escaped and long ones continued on further lines.
std::string xmcdText(const DiscMetadata& meta, const DiscQuery& disc, const std::string& freedbId);

// Writes the entry as <store>/<category>/<freedb id>, replacing an earlier one whole: written to a
// file beside it through the shared output-file opener, flushed, then renamed over it. The category
// is the disc's when it is a CDDB one, else "misc". False with the reason when anything fails (then
// nothing has changed).
bool saveToLocalStore(
    const std::filesystem::path& store, const DiscMetadata& meta, const DiscQuery& disc, std::string& error);

} // namespace vlr::meta
