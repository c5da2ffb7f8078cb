// Exports: the whole-disc rip job.
#include "disc/drive_control.h"
#include "frame/export_guard.h"
#include "pipeline/disc_rip_job.h"
#include "pipeline/drive_track_source.h"
#include "pipeline/track_status_code.h"
#include "rip/lame_encoder.h"
#include "tags/tag_fields.h"
#include "vlr_dll.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// The handle behind the disc-rip exports. request is built by the setters, and result holds the
// last Run's outcome. job points at the job on Run's stack only while it runs; jobMutex guards it
// so a Cancel from another thread reaches either a live job or the cancelled flag.
struct VlrDiscRip {
    vlr::DiscRipRequest request;
    vlr::DiscRipResult result;
    std::mutex jobMutex; // guards job, which a cancel from another thread reaches
    vlr::DiscRipJob* job = nullptr;
    std::atomic<bool> cancelled { false };
};

namespace {

// Null for a null rip or an index past the last result's tracks, as before any Run.
const vlr::TrackOutcome* outcome(const VlrDiscRip* rip, uint32_t index)
{
    return rip && index < rip->result.tracks.size() ? &rip->result.tracks[index] : nullptr;
}

} // namespace

extern "C" {

VLR_API uint32_t VLRCALL VLRDLL_TOC_GetHiddenAudioSectors(DiscToc* toc)
{
    return vlr::guarded<uint32_t>(0, [&] { return vlr::hiddenAudioSectors(toc); });
}

// None is refused, so the main format always writes files.
VLR_API VlrDiscRip* VLRCALL VLRDLL_DiscRip_Create(DriveLetter drive, int32_t format)
{
    return vlr::guarded<VlrDiscRip*>(nullptr, [&]() -> VlrDiscRip* {
        vlr::OutputFormat chosen;
        if (!vlr::outputFormatFromCode(format, false, chosen))
            return nullptr;
        auto rip = std::make_unique<VlrDiscRip>();
        rip->request.drive = drive;
        rip->request.encode.format = chosen;
        return rip.release();
    });
}

// Tracks are ripped in the order added, and result indexes follow that order. A null or empty path
// adds nothing.
VLR_API int32_t VLRCALL VLRDLL_DiscRip_AddTrack(VlrDiscRip* rip, uint32_t track, const char* path)
{
    return vlr::guarded(0, [&] {
        if (!rip || !path || !*path)
            return 0;
        rip->request.tracks.push_back({ track, path });
        return 1;
    });
}

VLR_API int32_t VLRCALL VLRDLL_DiscRip_SetQuality(VlrDiscRip* rip, int32_t value)
{
    return vlr::guarded(0, [&] {
        if (!rip)
            return 0;
        return vlr::setQuality(rip->request.encode, value) ? 1 : 0;
    });
}

// Works on a copy, so a refused format leaves alsoEncode as it was. checkFormats refuses, among
// other things, a second format with an extension already in use, such as MP3 CBR beside MP3 VBR.
VLR_API int32_t VLRCALL VLRDLL_DiscRip_AddFormat(VlrDiscRip* rip, int32_t format, int32_t quality)
{
    return vlr::guarded(0, [&] {
        vlr::EncodeSettings also;
        if (!rip || !vlr::settingsFromCode(format, quality, also))
            return 0;
        std::vector<vlr::EncodeSettings> formats = rip->request.alsoEncode;
        formats.push_back(also);
        if (!vlr::checkFormats(rip->request.encode, formats).empty())
            return 0;
        rip->request.alsoEncode = std::move(formats);
        return 1;
    });
}

VLR_API void VLRCALL VLRDLL_DiscRip_SetJobs(VlrDiscRip* rip, uint32_t jobs)
{
    if (rip)
        rip->request.jobs = jobs;
}

VLR_API void VLRCALL VLRDLL_DiscRip_SetOverwrite(VlrDiscRip* rip, int32_t overwrite)
{
    if (rip)
        rip->request.overwrite = overwrite != 0;
}

VLR_API void VLRCALL VLRDLL_DiscRip_SetKeepGoing(VlrDiscRip* rip, int32_t on)
{
    if (rip)
        rip->request.keepGoing = on != 0;
}

// Turns gain measurement and gain tags on or off together.
VLR_API void VLRCALL VLRDLL_DiscRip_SetReplayGain(VlrDiscRip* rip, int32_t on)
{
    if (rip)
        rip->request.replayGain = rip->request.replayGainTags = on != 0;
}

VLR_API void VLRCALL VLRDLL_DiscRip_SetTagFlags(VlrDiscRip* rip, uint32_t flags)
{
    if (rip)
        rip->request.tagOptions = vlr::tagOptionsFromFlags(flags);
}

VLR_API int32_t VLRCALL VLRDLL_DiscRip_Run(
    VlrDiscRip* rip, VlrDiscRipProgressFn progress, VlrDiscRipFileDoneFn fileDone, void* context)
{
    return vlr::guarded<int32_t>(VLR_RIP_FAILED, [&]() -> int32_t {
        if (!rip)
            return VLR_RIP_FAILED;
        // The run works on a copy, so the handle's request survives for a later Run and the hooks
        // exist only on the copy.
        vlr::DiscRipRequest request = rip->request;
        if (vlr::writesMp3(request.encode, request.alsoEncode))
            vlr::LoadLameEncoder(); // its banner, once per process, as every rip to MP3 shows it
        if (progress)
            request.progress = [=](const vlr::RipProgress& p) {
                const VlrDiscRipProgress c = vlr::progressCode(p);
                return progress(context, &c) != 0;
            };
        if (fileDone)
            request.fileComplete
                = [=](const vlr::TrackOutcome& t, const std::optional<vlr::Loudness>&, std::string& error) {
                      // Album gain is not passed on. The path is where the file is now, not
                      // necessarily its final name, and a zero return fails the track with this
                      // error.
                      if (fileDone(context, t.track, t.path.string().c_str()))
                          return true;
                      error = "refused by the caller";
                      return false;
                  };
        // The TrayLock is declared before the job, so it is destroyed after the job, since locals
        // go in reverse order.
        const vlr::TrayLock tray(request.drive);
        vlr::DiscRipJob job(std::move(request));
        {
            // The job is published and any pending cancel is taken under the same mutex Cancel
            // uses. A Cancel therefore either finds the job or sets the flag read here, and the
            // exchange makes that cancel count once.
            std::lock_guard lock(rip->jobMutex);
            rip->job = &job;
            if (rip->cancelled.exchange(false))
                job.cancel();
        }
        rip->result = job.run();
        {
            // The pointer is cleared before the job leaves scope, so a later Cancel sets the flag
            // instead of reaching a destroyed job, and the next Run picks that flag up.
            std::lock_guard lock(rip->jobMutex);
            rip->job = nullptr;
        }
        // Failed, and any value outside the enumerators, fall through to VLR_RIP_FAILED.
        switch (rip->result.status) {
        case vlr::RunStatus::Done:
            return VLR_RIP_DONE;
        case vlr::RunStatus::Cancelled:
            return VLR_RIP_CANCELLED;
        case vlr::RunStatus::Failed:
            break;
        }
        return VLR_RIP_FAILED;
    });
}

VLR_API void VLRCALL VLRDLL_DiscRip_Cancel(VlrDiscRip* rip)
{
    vlr::guardedVoid([&] {
        if (!rip)
            return;
        std::lock_guard lock(rip->jobMutex);
        if (rip->job)
            rip->job->cancel();
        else
            rip->cancelled = true; // a cancel just before the run starts still counts
    });
}

// Pending for an index with no outcome.
VLR_API int32_t VLRCALL VLRDLL_DiscRip_TrackStatus(const VlrDiscRip* rip, uint32_t index)
{
    const vlr::TrackOutcome* t = outcome(rip, index);
    return t ? vlr::trackStatusCode(t->status) : VLR_TRACK_PENDING;
}

VLR_API uint32_t VLRCALL VLRDLL_DiscRip_UnreadableSectors(const VlrDiscRip* rip, uint32_t index)
{
    const vlr::TrackOutcome* t = outcome(rip, index);
    // The count is cut to 32 bits.
    return t ? static_cast<uint32_t>(t->unreadableSectors) : 0;
}

// VLR_DISC_ALBUM selects the album gain; any other index selects that track's gain. It returns 0
// when no gain was set, for example when ReplayGain was off. The outputs are optional.
VLR_API int32_t VLRCALL VLRDLL_DiscRip_Gain(
    const VlrDiscRip* rip, uint32_t index, double* gainDb, double* peak)
{
    const std::optional<vlr::Loudness>* value = nullptr;
    if (rip && index == VLR_DISC_ALBUM)
        value = &rip->result.albumGain;
    else if (const vlr::TrackOutcome* t = outcome(rip, index))
        value = &t->trackGain;
    if (!value || !*value)
        return 0;
    if (gainDb)
        *gainDb = (*value)->gainDb;
    if (peak)
        *peak = (*value)->peak;
    return 1;
}

// The first failure of the last run, empty when nothing failed. It is valid until the next Run or
// Free.
VLR_API const char* VLRCALL VLRDLL_DiscRip_Error(const VlrDiscRip* rip)
{
    return rip ? rip->result.error.c_str() : "";
}

// Must not overlap a Run or Cancel on another thread, because both reach the handle.
VLR_API void VLRCALL VLRDLL_DiscRip_Free(VlrDiscRip* rip)
{
    delete rip;
}

} // extern "C"
