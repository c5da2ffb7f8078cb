// Exports: ripping a track to WAV or straight to MP3.
#include "vlr_dll.h"

#include "frame/export_guard.h"
#include "rip/lame_encoder.h"
#include "rip/track_rip.h"

extern "C" {

// The shared rip returns 1 only for a finished track and 0 otherwise, so the guard's fallback of 0
// gives the caller one failure value.
VLR_API int32_t VLRCALL VLRDLL_Track_to_WAV(
    DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress)
{
    return vlr::guarded(0, [&] { return vlr::ripTrackToWav(drive, track, path, progress); });
}

VLR_API int32_t VLRCALL VLRDLL_Track_to_MP3(
    DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress)
{
    return vlr::guarded(0, [&] { return vlr::ripTrackToMp3(drive, track, path, progress); });
}

// Any nonzero value shows the encoder's version banner, which is printed only when a load of the
// encoder library succeeds after not being loaded.
VLR_API void VLRCALL VLRDLL_SetEncoderBanner(int32_t shown)
{
    vlr::SetBannerShown(shown != 0);
}

} // extern "C"
