// Exports: titles and the new-version check (placeholder until the lookups land).
#include "vlr_dll.h"

extern "C" {
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckFreeCDDB(DriveLetter, DiscTitlesCallback)
{
    return 0;
}
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckNewVersion(void)
{
    return 0;
}
}
