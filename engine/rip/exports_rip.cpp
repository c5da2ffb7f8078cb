// Exports: ripping (placeholder until the ripper lands).
#include "vlr_dll.h"

extern "C" {
VLR_API int32_t VLRCALL VLRDLL_Track_to_WAV(DriveLetter, uint32_t, const char*, ProgressCallback)
{
    return 0;
}
VLR_API int32_t VLRCALL VLRDLL_Track_to_MP3(DriveLetter, uint32_t, const char*, ProgressCallback)
{
    return 0;
}
}
