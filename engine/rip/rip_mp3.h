// Ripping one track of an audio CD straight into an MP3 file, without a WAV file on the way.
#pragma once

#include "vlr_dll.h"

namespace vlr {

// 1 when the whole track was encoded into the file, 0 on failure or when progress returned 0.
// A cancelled rip still flushes what was encoded and leaves the file.
int32_t ripTrackToMp3(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress);

} // namespace vlr
