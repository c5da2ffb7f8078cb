/*
 * Runs a verified rip through the engine and reports on it. ripVerified turns a VerifiedRipPlan
 * into an engine rip: settings, extra formats, tracks with their paths, mode, offset, log and cue
 * paths, and the disc record. It then runs the rip with two callbacks that share one RunContext:
 * showProgress moves the progress line and answers an interrupt, and fileDone tags each finished
 * file through the plan's RipMetadata. Afterwards the tracks refused before the rip and those that
 * failed in it force status 1, unless the run was cancelled. The result goes out as JSON or as
 * printReport's lines. isReadMode and parseOffset check the values the plan carries.
 */
#include "rip_verified.h"

#include "job_runner.h"
#include "progress.h"
#include "quiet.h"
#include "rip_json.h"
#include "rip_tags.h"

#include "vlr_dll.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace cli {

namespace {

// Both callbacks get a pointer to this one object; it lives on ripVerified's stack only for the
// run.
struct RunContext {
    Progress* progress;
    const VerifiedRipPlan* plan;
};

int32_t VLRCALL showProgress(void* context, const VlrDiscRipProgress* progress)
{
    static_cast<RunContext*>(context)->progress->update(progress->overallPercent);
    // Returns 0 once an interrupt has been requested and 1 otherwise.
    return InterruptCatcher::requested() ? 0 : 1;
}

// Each file in its final form gets its tags; a file that cannot be tagged fails its track.
int32_t VLRCALL fileDone(void* context, uint32_t track, const char* path)
{
    const VerifiedRipPlan& plan = *static_cast<RunContext*>(context)->plan;
    // Without metadata there is nothing to tag, and the file counts as fine. Otherwise a false
    // from tag (tags not written, or the track missing from the record) returns 0 for that file.
    return !plan.meta || plan.meta->tag(track, path, plan.tagFlags) ? 1 : 0;
}

int32_t modeCode(const std::string& mode)
{
    // Any text other than burst or secure maps to verify; ripVerified calls this only for a
    // non-empty mode.
    return mode == "burst" ? VLR_READ_BURST : mode == "secure" ? VLR_READ_SECURE : VLR_READ_VERIFY;
}

// One line per track on stdout (its file, the database's verdict, its CRC and what could not be read),
// then the summary. Quiet: only the tracks that did not go well, and the summary.
void printReport(const VlrVerifiedRip* rip, const VerifiedRipPlan& plan)
{
    const uint32_t count = VLRDLL_VerifiedRip_TrackCount(rip);
    for (uint32_t i = 0; i < count; ++i) {
        VlrTrackVerification t;
        VlrTrackCheck check {};
        // A track whose details cannot be fetched gets no line at all.
        if (!VLRDLL_VerifiedRip_GetTrack(rip, i, &t))
            continue;
        // check is zero-initialised, so VerificationFailed reads false if this call fills nothing
        // in.
        VLRDLL_VerifiedRip_GetTrackCheck(rip, i, &check);
        if (quiet() && t.Status == VLR_TRACK_DONE && !t.Unreadable && !check.VerificationFailed)
            continue;
        // Relies on the engine's i-th track being the plan's i-th, which holds because ripVerified
        // adds the tracks in plan order.
        const std::string name = std::filesystem::path(plan.paths[i]).filename().string();
        std::printf("track %2u  %-28s  ", t.Track, name.c_str());
        if (t.Status == VLR_TRACK_FAILED) {
            std::printf("FAILED\n");
            continue;
        }
        if (t.Status == VLR_TRACK_CANCELLED) {
            std::printf("cancelled\n");
            continue;
        }
        if (t.Status != VLR_TRACK_DONE) {
            std::printf("not ripped\n");
            continue;
        }
        // Copy CRC as eight hex digits: for example 0x1A2B prints as 00001A2B.
        std::printf("%s, copy CRC %08X", VLRDLL_VerifiedRip_TrackVerdict(rip, i), t.CopyCrc);
        if (const char* ctdb = VLRDLL_VerifiedRip_TrackCtdbVerdict(rip, i); *ctdb)
            std::printf(", CTDB: %s", ctdb);
        if (t.HasTestCrc)
            std::printf(", test CRC %08X", t.TestCrc);
        if (t.ReadAgain)
            std::printf(", read again securely");
        if (t.Unreadable)
            std::printf(", %u unreadable", t.Unreadable);
        if (t.Unstable)
            std::printf(", %u unstable", t.Unstable);
        if (t.Repaired)
            std::printf(", %u repaired", t.Repaired);
        std::printf("\n");
    }
    std::printf("%s\n", VLRDLL_VerifiedRip_Summary(rip));
    if (const char* ctdb = VLRDLL_VerifiedRip_CtdbSummary(rip); *ctdb)
        std::printf("%s\n", ctdb);
    // The log path is empty when no log was asked for, as in a verify run without --log.
    if (*VLRDLL_VerifiedRip_LogPath(rip) && !quiet())
        std::printf("log: %s\n", VLRDLL_VerifiedRip_LogPath(rip));
}

} // namespace

bool isReadMode(const std::string& text)
{
    return text == "burst" || text == "secure" || text == "verify";
}

bool parseOffset(const std::string& text, int32_t& offset)
{
    // A leading '+' is stepped over, since from_chars takes only '-'. A lone "+" leaves begin
    // equal to end and fails.
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(begin, end, offset);
    // The whole text must be consumed and in range. For example "+30" gives 30, while "30x" stops
    // short of end and "3000" is out of range. Overflow sets ec, so it fails too.
    return begin != end && ec == std::errc() && at == end && offset >= -2939 && offset <= 2939;
}

int ripVerified(const VerifiedRipPlan& plan)
{
    const std::unique_ptr<VlrVerifiedRip, void (*)(VlrVerifiedRip*)> rip(
        VLRDLL_VerifiedRip_Create(plan.drive, plan.format),
        [](VlrVerifiedRip* r) { VLRDLL_VerifiedRip_Free(r); });
    // A quality of -1 leaves the engine's default. The first refused setting or format makes every
    // later AddFormat skip through the short-circuit.
    bool refused = !rip || (plan.quality >= 0 && !VLRDLL_VerifiedRip_SetQuality(rip.get(), plan.quality));
    for (const auto& [format, quality] : plan.alsoFormats)
        refused = refused || !VLRDLL_VerifiedRip_AddFormat(rip.get(), format, quality);
    if (refused) {
        std::fprintf(stderr, "vellora-cli: the engine refused the rip's settings\n");
        return 1;
    }
    VLRDLL_VerifiedRip_SetJobs(rip.get(), plan.jobs);
    for (size_t i = 0; i < plan.tracks.size(); ++i)
        VLRDLL_VerifiedRip_AddTrack(rip.get(), plan.tracks[i], plan.paths[i].c_str());
    if (!plan.mode.empty())
        VLRDLL_VerifiedRip_SetMode(rip.get(), modeCode(plan.mode));
    if (plan.offsetGiven)
        VLRDLL_VerifiedRip_SetOffset(rip.get(), plan.offset);
    VLRDLL_VerifiedRip_SetOverwrite(rip.get(), plan.overwrite);
    VLRDLL_VerifiedRip_SetKeepGoing(rip.get(), plan.keepGoing);
    // A check that writes no audio (verify) leaves the folder alone: a log only where --log names one.
    const bool ownLog = !plan.logPath.empty();
    // Example: --log given uses that path and writes no cue. Format WAV without --log writes
    // out/rip.log and out/rip.cue. VLR_DISC_FORMAT_NONE without --log leaves both empty.
    const bool writesFiles = plan.format != VLR_DISC_FORMAT_NONE;
    const std::string log = ownLog ? plan.logPath
        : writesFiles              ? (std::filesystem::path(plan.out) / "rip.log").string()
                                   : std::string();
    const std::string cue
        = ownLog || !writesFiles ? "" : (std::filesystem::path(plan.out) / "rip.cue").string();
    VLRDLL_VerifiedRip_SetReports(rip.get(), log.c_str(), cue.c_str());
    // Handed over only when some source knew the disc.
    if (plan.meta && plan.meta->disc())
        VLRDLL_VerifiedRip_SetDisc(rip.get(), plan.meta->disc());

    int status = 1;
    {
        // The catcher and the progress line are scoped to the run, so both are finished before any
        // report line is printed.
        InterruptCatcher interrupts;
        Progress progress(plan.label.empty() ? "disc in drive " + std::string(1, plan.drive) : plan.label);
        RunContext context { &progress, &plan };
        status = VLRDLL_VerifiedRip_RunWithFiles(rip.get(), showProgress, fileDone, &context);
        // 130 is labelled cancelled, 1 failed, and any other status done.
        progress.finish(status == 130 ? "cancelled" : status == 1 ? "failed" : "done");
    }
    // The tracks that failed, before the rip or in it, make the status 1 whatever else happened.
    std::vector<uint32_t> failed;
    for (const auto& r : plan.refused)
        failed.push_back(r.track);
    for (uint32_t i = 0, count = VLRDLL_VerifiedRip_TrackCount(rip.get()); i < count; ++i)
        if (VlrTrackVerification t;
            VLRDLL_VerifiedRip_GetTrack(rip.get(), i, &t) && t.Status == VLR_TRACK_FAILED)
            failed.push_back(t.Track);
    // A cancelled run keeps 130 even when tracks failed.
    if (!failed.empty() && status != 130)
        status = 1;
    if (plan.json)
        std::printf("%s\n", verifiedRipJson(rip.get(), plan.paths, plan.refused, status).c_str());
    else
        printReport(rip.get(), plan);
    // The engine's error text is shown only for a failed run and only when it is non-empty.
    if (status == 1 && *VLRDLL_VerifiedRip_Error(rip.get()))
        std::fprintf(stderr, "vellora-cli: %s\n", VLRDLL_VerifiedRip_Error(rip.get()));
    // keepGoing lists the failed tracks, both refused and ripped, unless the run was cancelled.
    if (plan.keepGoing && status != 130)
        reportFailedTracks(failed);
    return status;
}

} // namespace cli
