// A TagSet as FLAC Vorbis comments and a front-cover picture, and back.
#pragma once

#include "tags/tag_set.h"

namespace TagLib::FLAC {
class File;
}

namespace vlr {

// Replaces the file's comments and pictures by the fields of `tags` (already sanitised).
void fillVorbis(TagLib::FLAC::File& file, const TagSet& tags, const TagOptions& options);
void readVorbis(TagLib::FLAC::File& file, TagSet& tags);

} // namespace vlr
