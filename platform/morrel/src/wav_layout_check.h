// libsndfile quietly shortens a WAV whose data chunk announces more bytes than the file holds;
// such a file was cut off, and converting what is left would pass a fragment off as the whole.
#pragma once

#include <string>

namespace morrel {

// Throws when the RIFF data chunk of the file at path is longer than the rest of the file.
// Files of other layouts (RF64, Wave64, not RIFF at all) pass: libsndfile judges them.
void checkWavDataSize(const std::string& path);

} // namespace morrel
