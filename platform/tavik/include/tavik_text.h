// Beside the drive objects: what a disc says about itself (CD-Text, or a disc image's cue sheet text),
// its media catalogue number and its tracks' ISRCs. Texts are UTF-8 and zero-terminated.
#pragma once

#include "tavik.h"

enum : int32_t {
    TVK_TEXT_TITLE = 0,
    TVK_TEXT_PERFORMER = 1,
    TVK_TEXT_SONGWRITER = 2,
    TVK_TEXT_ISRC = 3, // tracks only
    TVK_TEXT_CATALOG = 4, // the disc only
    TVK_TEXT_GENRE = 5, // the disc only
};

struct TVK_DISCTEXT;

extern "C" {
// The text of the disc in the drive with that letter; null when there is no such drive or no disc.
// The caller owns the result and frees it with TVK_FreeDiscText.
TAVIK_API TVK_DISCTEXT* TVKCALL TVK_ReadDiscText(int32_t letter);
// One field of the disc (track 0) or of a track; "" when the disc has none. Never null; owned by
// text and valid until it is freed.
TAVIK_API const char* TVKCALL TVK_GetDiscText(const TVK_DISCTEXT* text, int32_t track, int32_t field);
// Null is ignored.
TAVIK_API void TVKCALL TVK_FreeDiscText(TVK_DISCTEXT* text);
}
