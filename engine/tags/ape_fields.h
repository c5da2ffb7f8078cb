// A TagSet as an APEv2 tag (WavPack files), and back.
#pragma once

#include "tags/tag_set.h"

namespace TagLib::APE {
class Tag;
}

namespace vlr {

// Replaces the tag's items by the fields of `tags` (already sanitised): the names FLAC's comments use,
// but Title, Artist, Album, Album Artist, Genre, Year, Track and Disc ("3/12") as APEv2 players know them,
// the cover as the binary item "Cover Art (Front)".
void fillApe(TagLib::APE::Tag& tag, const TagSet& tags, const TagOptions& options);
void readApe(const TagLib::APE::Tag& tag, TagSet& tags);

} // namespace vlr
