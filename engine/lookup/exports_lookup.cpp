// Exports: titles from the CDDB, the new-version check and its notifier.
#include "vlr_dll.h"
#include "vlr_dll_private.h"

#include "frame/export_guard.h"
#include "lookup/version_notifier.h"

extern "C" {
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckFreeCDDB(DriveLetter, DiscTitlesCallback)
{
    return 0;
}
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckNewVersion(void)
{
    return 0;
}
VLR_API void VLRCALL VLRDLL_SetVersionNotifier(VersionNotifier notifier, void* context)
{
    vlr::guardedVoid([&] { vlr::setVersionNotifier(notifier, context); });
}
}
