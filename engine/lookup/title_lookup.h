// The title lookup: on a thread of its own, the local store first, then the server, then one call of
// the caller's callback with the titles (none when the disc was not found) and, when asked, one call
// telling how it ended.
#pragma once

#include "vlr_dll.h"

namespace vlr {

// What the lookup thread owns; freed by it when it ends, on every path.
struct TitleLookupRequest {
    char drive;
    DiscTitlesCallback callback;
    TitlesOutcomeCallback outcome = nullptr; // told how the lookup ended, when set
};

// Starts the thread; its handle, or 0 when none could be started (also after the engine's stop).
VLR_THREAD startTitleLookup(
    DriveLetter drive, DiscTitlesCallback callback, TitlesOutcomeCallback outcome = nullptr);

// The lookup itself, on the calling thread.
void runTitleLookup(const TitleLookupRequest& request);

} // namespace vlr
