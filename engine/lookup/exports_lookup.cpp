// Exports: titles from the CDDB, the new-version check and its notifier.
#include "vlr_dll.h"
#include "vlr_dll_private.h"

#include "frame/export_guard.h"
#include "lookup/title_lookup.h"
#include "lookup/version_check.h"
#include "lookup/version_notifier.h"

extern "C" {

// The plain export passes no outcome callback, so its caller hears only of titles found and never
// of a failed lookup.
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckFreeCDDB(DriveLetter drive, DiscTitlesCallback callback)
{
    return vlr::guarded(VLR_THREAD(0), [&] { return vlr::startTitleLookup(drive, callback); });
}

VLR_API VLR_THREAD VLRCALL VLRDLL_CheckFreeCDDBEx(
    DriveLetter drive, DiscTitlesCallback callback, TitlesOutcomeCallback outcome)
{
    return vlr::guarded(VLR_THREAD(0), [&] { return vlr::startTitleLookup(drive, callback, outcome); });
}

// Returns 0 when no check thread started, for instance once the engine's stop has closed the
// lookup gate.
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckNewVersion(void)
{
    return vlr::guarded(VLR_THREAD(0), [] { return vlr::startVersionCheck(); });
}

// Replaces the notifier for any announcement not yet made.
VLR_API void VLRCALL VLRDLL_SetVersionNotifier(VersionNotifier notifier, void* context)
{
    vlr::guardedVoid([&] { vlr::setVersionNotifier(notifier, context); });
}

} // extern "C"
