// Starting one of the engine's background threads (title lookup, version check).
#pragma once

#include "vlr_dll.h"

#include <functional>

namespace vlr {

// Runs work on a new detached thread counted by the lookup gate. Returns a handle that names the thread
// (a number never given out twice; the engine keeps no record of it), or 0 when no thread started.
VLR_THREAD startLookupThread(std::function<void()> work);

} // namespace vlr
