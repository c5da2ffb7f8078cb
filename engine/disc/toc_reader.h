// Reading tracks out of a DiscToc.
#pragma once

#include "vlr_dll.h"

namespace vlr {

uint32_t firstTrack(const DiscToc* toc);
uint32_t lastTrack(const DiscToc* toc);

// Fills info for a track between the first and the last; false (info cleared) otherwise.
// Never reads outside the 804 bytes.
bool trackInfo(const DiscToc* toc, uint32_t track, TrackInfo& info);

// True when the disc has at least one audio track.
bool hasAudioTrack(const DiscToc* toc);

} // namespace vlr
