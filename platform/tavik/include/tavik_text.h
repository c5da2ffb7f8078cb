// Beside the drive objects: what a disc says about itself (CD-Text, or a disc image's cue sheet text),
// its media catalogue number, its tracks' ISRCs, pregaps and flags. Texts are UTF-8 and zero-terminated.
#pragma once

#include "tavik.h"

enum : int32_t {
    TVK_TEXT_TITLE = 0,
    TVK_TEXT_PERFORMER = 1,
    TVK_TEXT_SONGWRITER = 2,
    TVK_TEXT_ISRC = 3, // tracks only
    TVK_TEXT_CATALOG = 4, // the disc only
    TVK_TEXT_GENRE = 5, // the disc only
    TVK_TEXT_DATE = 6, // the disc only: a cue sheet's REM DATE ("1994", "1994-05-02")
    TVK_TEXT_COMMENT = 7, // the disc only: REM COMMENT
    TVK_TEXT_DISCID = 8, // the disc only: REM DISCID, the freedb id its maker computed (8 hex digits)
};

// A track's sub-channel Q control bits besides "data" (TVK_GetTrackFlags).
enum : uint32_t {
    TVK_FLAG_PRE_EMPHASIS = 0x01,
    TVK_FLAG_COPY_PERMITTED = 0x02,
    TVK_FLAG_FOUR_CHANNEL = 0x08,
};

struct TVK_DISCTEXT;

extern "C" {
// The text of the disc in the drive with that letter; null when there is no such drive or no disc.
// The caller owns the result and frees it with TVK_FreeDiscText.
TAVIK_API TVK_DISCTEXT* TVKCALL TVK_ReadDiscText(int32_t letter);
// As TVK_ReadDiscText, and of a real drive also the pregaps (TVK_GetTrackPregap), searched in the Q
// sub-channel: a few dozen reads for each track with a pregap. An image's sheet says them in both.
TAVIK_API TVK_DISCTEXT* TVKCALL TVK_ReadDiscTextAndPregaps(int32_t letter);
// One field of the disc (track 0) or of a track; "" when the disc has none. Never null; owned by
// text and valid until it is freed.
TAVIK_API const char* TVKCALL TVK_GetDiscText(const TVK_DISCTEXT* text, int32_t track, int32_t field);
// Null is ignored.
TAVIK_API void TVKCALL TVK_FreeDiscText(TVK_DISCTEXT* text);
// Where a track's INDEX 00 begins (logical address, before its INDEX 01): 1 with index0 set when the disc
// says (an image sheet's INDEX 00 or PREGAP, a drive's Q sub-channel), else 0 (no pregap, or not known).
TAVIK_API int32_t TVKCALL TVK_GetTrackPregap(const TVK_DISCTEXT* text, int32_t track, uint32_t* index0);
// A track's TVK_FLAG_* bits: 1 with flags set when the disc says, else 0 (not known).
TAVIK_API int32_t TVKCALL TVK_GetTrackFlags(const TVK_DISCTEXT* text, int32_t track, uint32_t* flags);
}
