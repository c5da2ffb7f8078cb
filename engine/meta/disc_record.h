// A disc's metadata with its table of contents, read and edited field by field (for the exports).
#pragma once

#include "meta/disc_metadata.h"
#include "meta/metadata_provider.h"

#include <optional>
#include <string>

namespace vlr::meta {

struct DiscRecord {
    DiscMetadata meta;
    DiscQuery disc;
    std::string error; // why the last save failed

    // nullopt for an unknown field.
    std::optional<std::string> get(const std::string& field) const;
    bool set(const std::string& field, const std::string& value);
    std::optional<std::string> getTrack(size_t index, const std::string& field) const;
    bool setTrack(size_t index, const std::string& field, const std::string& value);
};

} // namespace vlr::meta
