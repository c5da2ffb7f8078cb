#pragma once

#include <string>
#include <utility>
#include <vector>

namespace media {

// The letters of the drives and, for each, whether it holds a readable disc.
std::vector<std::pair<char, bool>> probeDrives();

} // namespace media
