// Text of the cue sheet and cdrdao .toc describing a generated image.
#pragma once

#include "discgen.h"

#include <string>

namespace discgen {

// File name (no folder) of the file holding track number (1-based); one for all unless multiFile.
std::string binName(const std::string& name, int track, const Options& options);

std::string cueText(const Image& image);
std::string tocText(const Image& image);

} // namespace discgen
