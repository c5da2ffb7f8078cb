// The tags one track's file gets from the disc's metadata.
#pragma once

#include "meta/disc_metadata.h"
#include "tags/tag_set.h"

namespace vlr::meta {

// Album fields, the track's own title, artist (the album artist when it has none), ISRC and ids,
// "n/N" from the track's place among the disc's tracks. The cover goes along when there is one.
TagSet tagsFor(const DiscMetadata& disc, int trackNumber);

} // namespace vlr::meta
