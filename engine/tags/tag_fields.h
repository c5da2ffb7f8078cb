// TagSet fields by name, for the flat exports: "title", "track", "musicbrainz_albumid", ...
#pragma once

#include "tags/tag_set.h"

#include <optional>
#include <string>
#include <string_view>

namespace vlr {

// Sets a field from text (numbers in decimal, ReplayGain as "-6.54 dB" / "0.98"); an empty value clears it.
// False for an unknown name or a number that does not read.
bool setTagField(TagSet& tags, std::string_view name, std::string_view value);
// The field as text ("" when unset); nullopt for an unknown name.
std::optional<std::string> tagField(const TagSet& tags, std::string_view name);

// The options the exports' VLR_TAG_ flags stand for.
TagOptions tagOptionsFromFlags(uint32_t flags);

} // namespace vlr
