// Reading a MusicBrainz disc id (or fuzzy toc) answer: every release becomes a candidate. Every value
// is checked for its type; a field of the wrong type or shape is dropped, never trusted.
#pragma once

#include "meta/disc_metadata.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::meta {

struct ReleaseCandidate {
    DiscMetadata disc;
    bool hasFront = false; // the release's "cover-art-archive" says a front cover exists
};

// discId: ours, to pick the medium that holds it; else (fuzzy answers) the first medium with our
// track count. firstTrack: the disc's first track number, to number the medium's tracks.
// nullopt with the reason when the text is not a JSON object.
std::optional<std::vector<ReleaseCandidate>> parseMusicBrainzReply(
    std::string_view json, const std::string& discId, int trackCount, int firstTrack, std::string& error);

// 8-4-4-4-12 lower-case hex: the only form an id may have before it goes into a URL or a tag.
bool isMbid(std::string_view text);

} // namespace vlr::meta
