// rip: the file name of each track, from the disc's titles in the local CDDB store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Track titles from the local CDDB store (no network), slot t - 1 for track t; empty when unknown.
std::vector<std::string> knownTitles(char drive);

// "NN Title.ext", or "Track NN.ext" when the title is unknown or nothing usable is left of it.
std::string trackFileName(uint32_t track, const std::vector<std::string>& titles, const char* extension);

} // namespace cli
