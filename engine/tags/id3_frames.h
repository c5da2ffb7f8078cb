// A TagSet in an ID3v2 tag (MP3 files and the id3 chunk of WAV files), and back.
#pragma once

#include "tags/tag_set.h"

namespace TagLib::ID3v2 {
class Tag;
}

namespace vlr {

// Replaces every frame of `tag` by the fields of `tags` (already sanitised).
void fillId3(TagLib::ID3v2::Tag& tag, const TagSet& tags, const TagOptions& options);
// Fills the fields of `tags` the ID3v2 tag holds; others are left as they are.
void readId3(const TagLib::ID3v2::Tag& tag, TagSet& tags);

} // namespace vlr
