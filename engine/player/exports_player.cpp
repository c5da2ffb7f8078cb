// Exports: the track player (placeholder until the player lands).
#include "vlr_dll.h"

extern "C" {
VLR_API int32_t VLRCALL TRACKPLAY_CreateInstance(TrackPlayer** out)
{
    if (out)
        *out = nullptr;
    return 0;
}
VLR_API void VLRCALL TRACKPLAY_DeleteInstance(TrackPlayer*) {}
}
