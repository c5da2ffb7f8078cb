// CD-Text as a drive hands it out (READ TOC format 5): 18-byte packs, each with 12 bytes of text that
// run on from pack to pack, a NUL ending each track's string. Read here rather than by libcdio 2.1,
// whose parser skips an empty string without counting its track, so every value after an empty one
// lands on the track before.
#pragma once

#include "disc_source.h"

#include <cstddef>
#include <cstdint>

namespace tavik {

// The first block's (language's) title, performer, songwriter, genre and ISRCs from the packs (the
// answer without its 4-byte header) into text; single-byte character sets only, as UTF-8. False when
// there is nothing to read.
bool parseCdTextPacks(const uint8_t* packs, size_t size, DiscText& text);

} // namespace tavik
