// What libsndfile would not say about a WAV: that the file is no WAV at all before it tries every other
// format on it (its MPEG probe chatters on stderr), and that a data chunk announces more bytes than the
// file holds (libsndfile quietly shortens such a file, and converting what is left would pass a
// fragment off as the whole).
#pragma once

#include <string>

namespace morrel {

// Throws unless the file starts like a WAV (RIFF/RIFX WAVE, RF64, BW64 or Wave64) and, for RIFF,
// its data chunk fits in the file.
void checkWavLayout(const std::string& path);

} // namespace morrel
