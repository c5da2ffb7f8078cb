// Exports: engine start and stop, global options.
#include "vlr_dll.h"

#include "frame/engine_state.h"
#include "frame/export_guard.h"
#include "frame/global_options.h"

extern "C" {

VLR_API int32_t VLRCALL VLRDLL_OnInit(void)
{
    // An exception from the start is printed to stderr and reported as 0, the same as a failed
    // start.
    return vlr::guarded(0, [] { return vlr::engineInit(); });
}

VLR_API void VLRCALL VLRDLL_OnExit(void)
{
    vlr::guardedVoid([] { vlr::engineExit(); });
}

VLR_API int32_t VLRCALL VLRDLL_GetGlobalOption(GlobalOptionBlock* block)
{
    // A null block is refused with 0 before any option is read or written.
    if (!block)
        return 0;
    return vlr::guarded(0, [&] { return vlr::getGlobalOption(*block); });
}

VLR_API int32_t VLRCALL VLRDLL_SetGlobalOption(GlobalOptionBlock* block)
{
    if (!block)
        return 0;
    return vlr::guarded(0, [&] { return vlr::setGlobalOption(*block); });
}

} // extern "C"
