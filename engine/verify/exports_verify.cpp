// Exports: accurate rips (settings, a verified rip with its per-track report, the read offset finder).
#include "vlr_dll.h"

#include "disc/drive_control.h"
#include "frame/export_guard.h"
#include "frame/global_options.h"
#include "meta/disc_handle.h"
#include "pipeline/track_status_code.h"
#include "report/rip_log.h"
#include "verify/offset_find.h"
#include "verify/verified_rip.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The handle behind the C API. Setters fill request, and a run fills result and the text fields.
// The text getters return pointers into these strings, which stay valid until the next run or
// Free.
struct VlrVerifiedRip {
    vlr::verify::VerifiedRipRequest request;
    vlr::verify::VerifiedRipResult result;
    // One text per entry of result.tracks, at the same index.
    std::vector<std::string> verdicts;
    std::vector<std::string> ctdbVerdicts;
    std::string summary;
    std::string ctdbSummary;
    std::string logPath;
    std::mutex lock; // guards running against a cancel from another thread
    // Non-null only while job.run executes; it then points at a local in runVerified.
    vlr::verify::VerifiedRip* running = nullptr;
};

namespace {

// Copies at most size - 1 bytes and always adds the terminator, so size 4 and "hello" give "hel".
// A null buffer or a size of 0 or less writes nothing.
void copyText(const std::string& text, char* out, int32_t size)
{
    if (!out || size <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

int32_t verdictOf(vlr::verify::ArVerdict verdict)
{
    using vlr::verify::ArVerdict;
    // Unchecked, and any value not listed here, give VLR_AR_UNCHECKED.
    switch (verdict) {
    case ArVerdict::Accurate:
        return VLR_AR_ACCURATE;
    case ArVerdict::NotAccurate:
        return VLR_AR_NOT_ACCURATE;
    case ArVerdict::NotInDatabase:
        return VLR_AR_NOT_IN_DATABASE;
    case ArVerdict::NotCovered:
        return VLR_AR_NOT_COVERED;
    case ArVerdict::Unchecked:
        break;
    }
    return VLR_AR_UNCHECKED;
}

// A lookup's outcome as VLR_DB_: a failure without a reason is one that never ran (a stop, a refusal).
template<typename Lookup> int32_t lookupCode(bool asked, const Lookup& lookup)
{
    if (!asked)
        return VLR_DB_NOT_ASKED;
    // Checked in this order: not asked, then a definite answer, then a failure with reached set,
    // then whether an error text exists.
    switch (lookup.status) {
    case Lookup::Status::Found:
        return VLR_DB_FOUND;
    case Lookup::Status::NotInDatabase:
        return VLR_DB_NOT_IN_DATABASE;
    case Lookup::Status::Failed:
        break;
    }
    if (lookup.reached)
        return VLR_DB_UNUSABLE;
    return lookup.error.empty() ? VLR_DB_NOT_ASKED : VLR_DB_UNREACHABLE;
}

int32_t runVerified(VlrVerifiedRip* rip, std::function<bool(const vlr::RipProgress&)> progress,
    VlrDiscRipFileDoneFn fileDone, void* context)
{
    // A null handle returns 1 without running anything.
    if (!rip)
        return 1;
    return vlr::guarded(1, [&] {
        // Earlier outputs are cleared first, so none of them survive into a run that fails.
        rip->result = {};
        rip->verdicts.clear();
        rip->ctdbVerdicts.clear();
        rip->summary.clear();
        rip->ctdbSummary.clear();
        rip->logPath.clear();
        // The stored request is copied, so a run leaves it as the setters made it. The URLs are
        // read from the current settings at each run, unlike mode and offset, which Create copied.
        auto request = rip->request;
        request.accurateRipUrl = vlr::verify::currentVerifySettings().accurateRipUrl;
        request.ctdbUrl = vlr::verify::currentVerifySettings().ctdbUrl;
        request.rip.progress = std::move(progress);
        if (fileDone)
            request.rip.fileComplete
                = [=](const vlr::TrackOutcome& t, const std::optional<vlr::Loudness>&, std::string& error) {
                      if (fileDone(context, t.track, t.path.string().c_str()))
                          return true;
                      error = "refused by the caller";
                      return false;
                  };
        // Lives until the lambda returns, so it spans the job and the building of the results.
        const vlr::TrayLock tray(request.rip.drive);
        vlr::verify::VerifiedRip job(std::move(request));
        {
            // running is set and cleared under the lock, so a Cancel from another thread either
            // finds the running job or finds null.
            std::lock_guard<std::mutex> hold(rip->lock);
            rip->running = &job;
        }
        auto result = job.run();
        {
            std::lock_guard<std::mutex> hold(rip->lock);
            rip->running = nullptr;
        }
        rip->result = std::move(result);
        // Each track gets one entry in both lists. The CTDB text stays empty for track 0 and when
        // the database was not asked.
        for (const auto& t : rip->result.tracks) {
            rip->verdicts.push_back(vlr::verify::describe(t.ar));
            const bool asked = rip->result.ctdbAsked && t.track != 0;
            rip->ctdbVerdicts.push_back(asked ? vlr::verify::describe(t.ctdb) : "");
        }
        rip->summary = vlr::report::summaryLine(rip->result);
        rip->ctdbSummary = vlr::report::ctdbSummaryLine(rip->result);
        rip->logPath = rip->result.logPath.string();
        // A report failure is only printed; it does not change the return value.
        if (!rip->result.reportError.empty())
            std::fprintf(stderr, "VLR_DLL: %s\n", rip->result.reportError.c_str());
        return static_cast<int32_t>(rip->result.exitStatus());
    });
}

} // namespace

extern "C" {

VLR_API int32_t VLRCALL VLRDLL_Verify_SetOption(const char* key, const char* value)
{
    return vlr::guarded(0, [&] {
        // Returns 1 when the setting is taken. A null argument or a refusal returns 0, and the
        // refusal's reason goes to stderr.
        if (!key || !value)
            return 0;
        std::string error;
        if (vlr::verify::changeVerifySetting(key, value, error))
            return 1;
        std::fprintf(stderr, "VLR_DLL: %s\n", error.c_str());
        return 0;
    });
}

VLR_API int32_t VLRCALL VLRDLL_Verify_GetOption(const char* key, char* value, int32_t size)
{
    return vlr::guarded(0, [&] {
        if (!key)
            return 0;
        // Reads one snapshot of the settings. An unknown key returns 0 and leaves value untouched.
        const auto s = vlr::verify::currentVerifySettings();
        const std::string k = key;
        std::string text;
        if (k == "mode")
            text = vlr::verify::modeName(s.mode);
        else if (k == "offset")
            text = std::to_string(s.offset);
        else if (k == "accuraterip_url")
            text = s.accurateRipUrl;
        else if (k == "hidden_track")
            text = s.hiddenTrack ? "1" : "0";
        else if (k == "ctdb_url")
            text = s.ctdbUrl;
        else
            return 0;
        // The text is cut to fit size, so a short buffer still returns 1.
        copyText(text, value, size);
        return 1;
    });
}

VLR_API VlrVerifiedRip* VLRCALL VLRDLL_VerifiedRip_Create(DriveLetter drive, int32_t format)
{
    return vlr::guarded(static_cast<VlrVerifiedRip*>(nullptr), [&]() -> VlrVerifiedRip* {
        vlr::EncodeSettings encode;
        // An unknown format code gives null.
        if (!vlr::outputFormatFromCode(format, true, encode.format))
            return nullptr;
        // Only constant-bitrate MP3 takes its bitrate from the global options, and only when that
        // value is positive.
        if (encode.format == vlr::OutputFormat::Mp3Cbr) {
            GlobalOptionBlock block {};
            if (vlr::getGlobalOption(block) && block.BitRate > 0)
                encode.bitRate = block.BitRate;
        }
        // The caller owns the handle and releases it with VLRDLL_VerifiedRip_Free.
        auto* rip = new VlrVerifiedRip;
        const auto settings = vlr::verify::currentVerifySettings();
        rip->request.rip.drive = drive;
        rip->request.rip.encode = encode;
        // Mode and offset are copied from the settings now, so later setting changes do not reach
        // this handle.
        rip->request.mode = settings.mode;
        rip->request.offset = settings.offset;
        return rip;
    });
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetQuality(VlrVerifiedRip* rip, int32_t value)
{
    return vlr::guarded(0, [&] {
        if (!rip)
            return 0;
        return vlr::setQuality(rip->request.rip.encode, value) ? 1 : 0;
    });
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_AddFormat(VlrVerifiedRip* rip, int32_t format, int32_t quality)
{
    return vlr::guarded(0, [&] {
        vlr::EncodeSettings also;
        if (!rip || !vlr::settingsFromCode(format, quality, also))
            return 0;
        // The format is added to a copy, and the copy is kept only if checkFormats reports
        // nothing; a refused format leaves the list unchanged.
        std::vector<vlr::EncodeSettings> formats = rip->request.rip.alsoEncode;
        formats.push_back(also);
        if (!vlr::checkFormats(rip->request.rip.encode, formats).empty())
            return 0;
        rip->request.rip.alsoEncode = std::move(formats);
        return 1;
    });
}

VLR_API void VLRCALL VLRDLL_VerifiedRip_SetJobs(VlrVerifiedRip* rip, uint32_t jobs)
{
    // The value is stored without any check here.
    if (rip)
        rip->request.rip.jobs = jobs;
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_AddTrack(VlrVerifiedRip* rip, uint32_t track, const char* path)
{
    return vlr::guarded(0, [&] {
        // A null or empty path is refused; the track number is not checked here.
        if (!rip || !path || !*path)
            return 0;
        rip->request.rip.tracks.push_back({ track, path });
        return 1;
    });
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetMode(VlrVerifiedRip* rip, int32_t mode)
{
    // After the range check, any mode that is neither burst nor secure maps to Verify.
    if (!rip || mode < VLR_READ_BURST || mode > VLR_READ_VERIFY)
        return 0;
    rip->request.mode = mode == VLR_READ_BURST ? vlr::verify::ReadMode::Burst
        : mode == VLR_READ_SECURE              ? vlr::verify::ReadMode::Secure
                                               : vlr::verify::ReadMode::Verify;
    return 1;
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetOffset(VlrVerifiedRip* rip, int32_t offset)
{
    // The range is inclusive. An offset outside it leaves the handle's offset unchanged and
    // returns 0.
    if (!rip || offset < -vlr::verify::kMaxOffset || offset > vlr::verify::kMaxOffset)
        return 0;
    rip->request.offset = offset;
    return 1;
}

VLR_API void VLRCALL VLRDLL_VerifiedRip_SetOverwrite(VlrVerifiedRip* rip, int32_t overwrite)
{
    if (rip)
        rip->request.rip.overwrite = overwrite != 0;
}

VLR_API void VLRCALL VLRDLL_VerifiedRip_SetKeepGoing(VlrVerifiedRip* rip, int32_t on)
{
    if (rip)
        rip->request.rip.keepGoing = on != 0;
}

VLR_API void VLRCALL VLRDLL_VerifiedRip_SetReports(
    VlrVerifiedRip* rip, const char* logPath, const char* cuePath)
{
    vlr::guardedVoid([&] {
        if (!rip)
            return;
        // Null paths are stored as empty strings.
        rip->request.logPath = logPath ? logPath : "";
        rip->request.cuePath = cuePath ? cuePath : "";
    });
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_Run(VlrVerifiedRip* rip, VlrRipProgress progress, void* context)
{
    std::function<bool(const vlr::RipProgress&)> each;
    if (progress)
        each = [progress, context](
                   const vlr::RipProgress& p) { return progress(context, p.overallPercent) != 0; };
    return runVerified(rip, std::move(each), nullptr, nullptr);
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_RunWithFiles(
    VlrVerifiedRip* rip, VlrDiscRipProgressFn progress, VlrDiscRipFileDoneFn fileDone, void* context)
{
    std::function<bool(const vlr::RipProgress&)> each;
    if (progress)
        each = [progress, context](const vlr::RipProgress& p) {
            // The struct lives on the stack, so the pointer is valid only during the callback.
            const VlrDiscRipProgress c = vlr::progressCode(p);
            return progress(context, &c) != 0;
        };
    return runVerified(rip, std::move(each), fileDone, context);
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetDisc(VlrVerifiedRip* rip, const VLR_DISC* disc)
{
    return vlr::guarded(0, [&] {
        if (!rip)
            return 0;
        // A null disc clears the metadata.
        rip->request.metadata = disc ? disc->record.meta : vlr::meta::DiscMetadata {};
        return 1;
    });
}

VLR_API void VLRCALL VLRDLL_VerifiedRip_Cancel(VlrVerifiedRip* rip)
{
    if (!rip)
        return;
    std::lock_guard<std::mutex> hold(rip->lock);
    // Does nothing when no run is in progress.
    if (rip->running)
        rip->running->cancel();
}

VLR_API uint32_t VLRCALL VLRDLL_VerifiedRip_TrackCount(const VlrVerifiedRip* rip)
{
    // Gives 0 before any run.
    return rip ? static_cast<uint32_t>(rip->result.tracks.size()) : 0;
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_GetTrack(
    const VlrVerifiedRip* rip, uint32_t index, VlrTrackVerification* out)
{
    if (!rip || !out || index >= rip->result.tracks.size())
        return 0;
    const auto& t = rip->result.tracks[index];
    *out = {};
    // out was zeroed, so any field not set here is 0.
    out->Track = t.track;
    out->Status = vlr::trackStatusCode(t.status);
    out->CopyCrc = t.copyCrc;
    // HasTestCrc tells an absent test CRC apart from one that equals 0.
    out->HasTestCrc = t.read.testCrc ? 1 : 0;
    out->TestCrc = t.read.testCrc.value_or(0);
    out->ArV1 = t.arV1;
    out->ArV2 = t.arV2;
    out->ArResult = verdictOf(t.ar.verdict);
    out->Confidence = t.ar.confidence;
    out->MaxConfidence = t.ar.maxConfidence;
    out->Unreadable = static_cast<uint32_t>(t.read.unreadable.size());
    out->Unstable = static_cast<uint32_t>(t.read.unstable.size());
    out->Repaired = static_cast<uint32_t>(t.read.repaired.size());
    // Set to 1 when the track has a firstRead.
    out->ReadAgain = t.firstRead ? 1 : 0;
    return 1;
}

VLR_API const char* VLRCALL VLRDLL_VerifiedRip_TrackVerdict(const VlrVerifiedRip* rip, uint32_t index)
{
    return rip && index < rip->verdicts.size() ? rip->verdicts[index].c_str() : "";
}

VLR_API const char* VLRCALL VLRDLL_VerifiedRip_Summary(const VlrVerifiedRip* rip)
{
    return rip ? rip->summary.c_str() : "";
}

VLR_API const char* VLRCALL VLRDLL_VerifiedRip_TrackCtdbVerdict(const VlrVerifiedRip* rip, uint32_t index)
{
    return rip && index < rip->ctdbVerdicts.size() ? rip->ctdbVerdicts[index].c_str() : "";
}

VLR_API const char* VLRCALL VLRDLL_VerifiedRip_CtdbSummary(const VlrVerifiedRip* rip)
{
    return rip ? rip->ctdbSummary.c_str() : "";
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_GetDisc(const VlrVerifiedRip* rip, VlrVerifiedDisc* out)
{
    if (!rip || !out)
        return 0;
    const auto& r = rip->result;
    *out = {};
    // Without ids, HasIds and the id fields stay 0.
    if (r.ids) {
        out->HasIds = 1;
        out->AudioTracks = r.ids->audioTracks;
        out->ArId1 = r.ids->id1;
        out->ArId2 = r.ids->id2;
        out->FreedbId = r.ids->freedb;
    }
    out->AccurateRip = lookupCode(r.lookupAsked, r.lookup);
    out->Ctdb = lookupCode(r.ctdbAsked, r.ctdbLookup);
    // The error strings are given only for codes at or above VLR_DB_UNREACHABLE. They point into
    // result and last until the next run or Free.
    out->AccurateRipError = out->AccurateRip >= VLR_DB_UNREACHABLE ? r.lookup.error.c_str() : "";
    out->CtdbError = out->Ctdb >= VLR_DB_UNREACHABLE ? r.ctdbLookup.error.c_str() : "";
    return 1;
}

VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_GetTrackCheck(
    const VlrVerifiedRip* rip, uint32_t index, VlrTrackCheck* out)
{
    if (!rip || !out || index >= rip->result.tracks.size())
        return 0;
    using vlr::verify::CtdbVerdict;
    const auto& t = rip->result.tracks[index];
    *out = {};
    // Any other verdict maps to unchecked.
    out->Ctdb = t.ctdb.verdict == CtdbVerdict::Accurate ? VLR_CTDB_ACCURATE
        : t.ctdb.verdict == CtdbVerdict::Differs        ? VLR_CTDB_DIFFERS
        : t.ctdb.verdict == CtdbVerdict::NotInDatabase  ? VLR_CTDB_NOT_IN_DATABASE
                                                        : VLR_CTDB_UNCHECKED;
    out->CtdbConfidence = t.ctdb.confidence;
    out->CtdbTotal = t.ctdb.total;
    out->CtdbOffset = t.ctdb.offset;
    out->Verified = t.verified() ? 1 : 0;
    out->VerificationFailed = t.verificationFailed() ? 1 : 0;
    return 1;
}

VLR_API const char* VLRCALL VLRDLL_VerifiedRip_LogPath(const VlrVerifiedRip* rip)
{
    return rip ? rip->logPath.c_str() : "";
}

VLR_API const char* VLRCALL VLRDLL_VerifiedRip_Error(const VlrVerifiedRip* rip)
{
    return rip ? rip->result.error.c_str() : "";
}

VLR_API void VLRCALL VLRDLL_VerifiedRip_Free(VlrVerifiedRip* rip)
{
    delete rip;
}

VLR_API int32_t VLRCALL VLRDLL_Verify_FindOffset(
    DriveLetter drive, int32_t* offset, uint32_t* confidence, char* why, int32_t size)
{
    return vlr::guarded(0, [&] {
        // Uses the AccurateRip URL from the current settings.
        const auto found
            = vlr::verify::findReadOffset(drive, vlr::verify::currentVerifySettings().accurateRipUrl);
        if (!found.found) {
            // On failure the reason goes to why, and offset and confidence are left untouched.
            copyText(found.error, why, size);
            return 0;
        }
        // Both outputs are optional.
        if (offset)
            *offset = found.offset;
        if (confidence)
            *confidence = found.confidence;
        // why is emptied on success.
        copyText("", why, size);
        return 1;
    });
}

} // extern "C"
