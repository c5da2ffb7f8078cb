// Exports: file conversion (placeholder until the converter lands).
#include "vlr_dll.h"

extern "C" {
VLR_API int32_t VLRCALL VLRDLL_WAV_to_MP3(const char*, const char*, ProgressCallback)
{
    return 0;
}
VLR_API int32_t VLRCALL VLRDLL_MP3_to_WAV(const char*, const char*, ProgressCallback)
{
    return 0;
}
}
