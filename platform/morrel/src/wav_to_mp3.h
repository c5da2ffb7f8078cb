// WAV file in, MP3 file out.
#pragma once

#include "morrel.h"

#include <string>

namespace morrel {

// 1 when the MP3 was written in full, 0 when the callback stopped it (the part written so far stays,
// a playable MP3). Every failure throws ConvertError or std::exception; no destination is left behind then.
int32_t wavToMp3(
    const std::string& source, const std::string& destination, MorrelProgress progress, int kbps);

} // namespace morrel
