// Exports: the track player.
#include "vlr_dll.h"

#include "frame/export_guard.h"
#include "player/track_player_impl.h"

extern "C" {

// Returns 1 only when a player was made and stored in *out; a null out makes nothing.
VLR_API int32_t VLRCALL TRACKPLAY_CreateInstance(TrackPlayer** out)
{
    if (!out)
        return 0;
    *out = vlr::guarded<TrackPlayer*>(nullptr, [] { return vlr::createTrackPlayer(); });
    return *out ? 1 : 0;
}

VLR_API void VLRCALL TRACKPLAY_DeleteInstance(TrackPlayer* player)
{
    // The player is deleted as a TrackPlayerImpl inside the guard.
    vlr::guardedVoid([&] { vlr::destroyTrackPlayer(player); });
}

} // extern "C"
