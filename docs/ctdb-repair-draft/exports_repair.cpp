// Exports: an image rip repaired from the CUETools database's parity.
#include "vlr_dll.h"

#include "frame/export_guard.h"
#include "verify/ctdb_repair.h"
#include "verify/verify_settings.h"

// The opaque handle given to the caller. It owns one finished repair's result, so the strings from
// Message and Entry stay valid until Free deletes it.
struct VlrCtdbRepair {
    vlr::verify::CtdbRepairResult result;
};

namespace {

// Maps each status to its exported code. Failed, and any value not listed, falls through to
// VLR_REPAIR_FAILED.
int32_t statusCode(vlr::verify::CtdbRepairResult::Status status)
{
    using Status = vlr::verify::CtdbRepairResult::Status;
    switch (status) {
    case Status::Repaired:
        return VLR_REPAIR_REPAIRED;
    case Status::Accurate:
        return VLR_REPAIR_ACCURATE;
    case Status::NotRepairable:
        return VLR_REPAIR_NOT_REPAIRABLE;
    case Status::Cancelled:
        return VLR_REPAIR_CANCELLED;
    case Status::Failed:
        break;
    }
    return VLR_REPAIR_FAILED;
}

} // namespace

extern "C" {

// Runs the whole repair before returning and hands back a handle that the caller releases with
// VLRDLL_CtdbRepair_Free. It returns null when either path is null or empty, or when the guard
// returns its fallback. The database address is taken from the current verify settings, not from
// the caller.
VLR_API VlrCtdbRepair* VLRCALL VLRDLL_CtdbRepair_Run(DriveLetter drive, const char* wave, const char* sheet,
    int32_t overwrite, VlrRipProgress progress, void* context)
{
    return vlr::guarded<VlrCtdbRepair*>(nullptr, [&]() -> VlrCtdbRepair* {
        if (!wave || !*wave || !sheet || !*sheet)
            return nullptr;
        vlr::verify::CtdbRepairRequest request;
        request.drive = drive;
        request.ctdbUrl = vlr::verify::currentVerifySettings().ctdbUrl;
        request.wave = std::filesystem::u8path(wave);
        request.sheet = std::filesystem::u8path(sheet);
        request.overwrite = overwrite != 0;
        // The C callback is wrapped so that a nonzero return means go on and zero cancels. With no
        // callback, the request's progress stays empty.
        if (progress)
            request.progress
                = [progress, context](uint32_t percent) { return progress(context, percent) != 0; };
        // The unique_ptr keeps the handle from leaking if repairFromCtdb throws; ownership passes
        // to the caller only once the result is stored.
        auto repair = std::make_unique<VlrCtdbRepair>();
        repair->result = vlr::verify::repairFromCtdb(request);
        return repair.release();
    });
}

VLR_API int32_t VLRCALL VLRDLL_CtdbRepair_Status(const VlrCtdbRepair* repair)
{
    // A null handle reads as failed.
    return repair ? statusCode(repair->result.status) : VLR_REPAIR_FAILED;
}

VLR_API const char* VLRCALL VLRDLL_CtdbRepair_Message(const VlrCtdbRepair* repair)
{
    return repair ? repair->result.message.c_str() : "";
}

// For a null handle, confidence falls back to 0 and the entry to an empty string; confidence
// itself may be null.
VLR_API const char* VLRCALL VLRDLL_CtdbRepair_Entry(const VlrCtdbRepair* repair, uint32_t* confidence)
{
    if (confidence)
        *confidence = repair ? repair->result.confidence : 0;
    return repair ? repair->result.entryId.c_str() : "";
}

VLR_API uint32_t VLRCALL VLRDLL_CtdbRepair_ChangeCount(const VlrCtdbRepair* repair)
{
    return repair ? static_cast<uint32_t>(repair->result.changes.size()) : 0;
}

VLR_API int32_t VLRCALL VLRDLL_CtdbRepair_Change(const VlrCtdbRepair* repair, uint32_t index, uint32_t* track,
    uint64_t* sample, int32_t* channel, int32_t* before, int32_t* after)
{
    // An index out of range returns 0 and writes nothing. Each output pointer may be null, and
    // that field is then skipped.
    if (!repair || index >= repair->result.changes.size())
        return 0;
    const auto& c = repair->result.changes[index];
    if (track)
        *track = c.track;
    if (sample)
        *sample = c.sample;
    if (channel)
        *channel = c.channel;
    if (before)
        *before = c.before;
    if (after)
        *after = c.after;
    return 1;
}

VLR_API void VLRCALL VLRDLL_CtdbRepair_Free(VlrCtdbRepair* repair)
{
    // Deleting null does nothing, so Free accepts a null handle.
    vlr::guardedVoid([&] { delete repair; });
}

} // extern "C"
