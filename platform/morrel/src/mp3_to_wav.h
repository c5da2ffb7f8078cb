// MP3 file in, WAV file (44100 Hz 16-bit stereo PCM) out.
#pragma once

#include "morrel.h"

#include <string>

namespace morrel {

// 1 when the WAV was written in full, 0 when the callback stopped it (the part written so far stays,
// with a header that tells its true size). Every failure throws; no destination is left behind then.
int32_t mp3ToWav(const std::string& source, const std::string& destination, MorrelProgress progress);

} // namespace morrel
