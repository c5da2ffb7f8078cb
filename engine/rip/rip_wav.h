// Ripping one track of an audio CD into a WAV file.
#pragma once

#include "vlr_dll.h"

namespace vlr {

// 1 when every sector of the track reached the file, 0 on failure or when progress returned 0.
// A cancelled rip leaves the file with the sectors written so far; its header still gives the
// whole track's size.
int32_t ripTrackToWav(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress);

} // namespace vlr
