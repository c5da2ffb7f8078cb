// Exports: one track ripped with a report (status, unreadable sectors, the reason of a failure).
#include "vlr_dll.h"

#include "frame/export_guard.h"
#include "rip/track_rip.h"

// Handle the caller keeps from Create to Free: Create and SetOverwrite fill the request, and the
// accessors read back the outcome of the last Run.
struct VlrTrackRip {
    vlr::TrackRipRequest request;
    vlr::TrackRipOutcome outcome;
};

extern "C" {

VLR_API VlrTrackRip* VLRCALL VLRDLL_TrackRip_Create(
    DriveLetter drive, uint32_t track, const char* path, int32_t format)
{
    return vlr::guarded(static_cast<VlrTrackRip*>(nullptr), [&]() -> VlrTrackRip* {
        // A missing path or any format code other than the two known ones yields null, so no
        // handle exists for a rip that cannot be described.
        if (!path || (format != VLR_RIP_FORMAT_MP3 && format != VLR_RIP_FORMAT_WAV))
            return nullptr;
        auto* rip = new VlrTrackRip;
        rip->request.drive = drive;
        rip->request.track = track;
        rip->request.path = path;
        rip->request.format = format == VLR_RIP_FORMAT_WAV ? vlr::RipFormat::Wav : vlr::RipFormat::Mp3;
        return rip;
    });
}

VLR_API void VLRCALL VLRDLL_TrackRip_SetOverwrite(VlrTrackRip* rip, int32_t overwrite)
{
    if (rip)
        rip->request.overwrite = overwrite != 0;
}

VLR_API int32_t VLRCALL VLRDLL_TrackRip_Run(VlrTrackRip* rip, VlrRipProgress progress, void* context)
{
    if (!rip)
        return VLR_RIP_FAILED;
    return vlr::guarded(VLR_RIP_FAILED, [&] {
        // Resetting the outcome and the progress first means a handle run twice reports only its
        // latest rip, and a Run without a callback never reuses the previous one.
        rip->outcome = {};
        rip->request.progress = nullptr;
        // The C callback and its context are wrapped into a bool-returning function: any nonzero
        // return lets the rip go on.
        if (progress)
            rip->request.progress
                = [progress, context](uint32_t percent) { return progress(context, percent) != 0; };
        rip->outcome = vlr::ripTrack(rip->request);
        switch (rip->outcome.status) {
        case vlr::RipStatus::Done:
            return VLR_RIP_DONE;
        case vlr::RipStatus::Cancelled:
            return VLR_RIP_CANCELLED;
        case vlr::RipStatus::Failed:
            break;
        }
        return VLR_RIP_FAILED;
    });
}

VLR_API uint32_t VLRCALL VLRDLL_TrackRip_Sectors(const VlrTrackRip* rip)
{
    return rip ? rip->outcome.sectors : 0;
}

VLR_API uint32_t VLRCALL VLRDLL_TrackRip_UnreadableSectors(const VlrTrackRip* rip)
{
    return rip ? rip->outcome.unreadableSectors : 0;
}

// The pointer stays valid until the next Run or Free of this handle; the string is empty after a
// successful rip or before any Run.
VLR_API const char* VLRCALL VLRDLL_TrackRip_Error(const VlrTrackRip* rip)
{
    return rip ? rip->outcome.error.c_str() : "";
}

// A null handle is accepted, since deleting a null pointer does nothing.
VLR_API void VLRCALL VLRDLL_TrackRip_Free(VlrTrackRip* rip)
{
    delete rip;
}

} // extern "C"
