// rip: tracks of the disc in a drive to audio files, one reader and an encoder per core.
#include "verbs.h"

#include "engine_link.h"
#include "help.h"
#include "job_runner.h"
#include "progress.h"
#include "quiet.h"
#include "rip_display.h"
#include "rip_existing.h"
#include "rip_request.h"
#include "rip_tags.h"
#include "rip_verified.h"
#include "vlr_dll.h"
#include "vlr_drive.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Planned {
    uint32_t track;
    std::string name;
    std::string path;
};

// The sub-folders of a name template below the output folder; never through a link, so a file can only
// land inside the folder asked for. False with the reason.
bool makeFolders(const fs::path& out, const fs::path& relative, std::string& why)
{
    fs::path at = out;
    for (const fs::path& part : relative.parent_path()) {
        at /= part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(at, ec))) {
            why = at.string() + ": is reached through a symbolic link";
            return false;
        }
        if (!fs::is_directory(at, ec) && !fs::create_directory(at, ec)) {
            why = at.string() + ": " + (ec ? ec.message() : "is not a folder");
            return false;
        }
    }
    return true;
}

struct RunContext {
    cli::RipDisplay* display;
    cli::RipMetadata* meta;
    uint32_t tagFlags;
};

int32_t VLRCALL runProgress(void* context, const VlrDiscRipProgress* progress)
{
    return cli::ripProgress(static_cast<RunContext*>(context)->display, progress);
}

// Each file is tagged as soon as it is complete; a file that cannot be tagged fails its track.
int32_t VLRCALL fileDone(void* context, uint32_t track, const char* path)
{
    const auto* run = static_cast<RunContext*>(context);
    return run->meta->tag(track, path, run->tagFlags) ? 1 : 0;
}

int engineBitRate()
{
    GlobalOptionBlock block;
    return VLRDLL_GetGlobalOption(&block) ? block.BitRate : 128;
}

int ripTracks(const cli::RipRequest& request, const std::vector<uint32_t>& tracks);

// The engine's quality value for one of the request's formats; -1 for its default.
int qualityOf(const cli::RipRequest& request, int32_t format)
{
    switch (format) {
    case VLR_DISC_FORMAT_MP3_CBR:
        return request.bitRate ? request.bitRate : engineBitRate();
    case VLR_DISC_FORMAT_MP3_VBR:
        return request.vbr;
    case VLR_DISC_FORMAT_FLAC:
        return request.flacLevel;
    case VLR_DISC_FORMAT_OPUS:
        return request.opusBitRate;
    case VLR_DISC_FORMAT_VORBIS:
        return request.vorbisQuality;
    case VLR_DISC_FORMAT_WAVPACK:
        return request.wavpackLevel;
    }
    return -1;
}

} // namespace

int verbRip(int argc, char** argv)
{
    cli::RipRequest request;
    if (std::string why; !cli::parseRipRequest(argc, argv, request, why))
        return cli::usageError("rip", why);
    if (!cli::applyEmail(request.email))
        return cli::usageError("rip",
            request.email.empty() ? "VELLORA_EMAIL is no plain address"
                                  : "--email takes a plain address such as name@example.org");
    // Offline means no network at all: the AccurateRip database is not asked either.
    if (request.offline && request.verified())
        VLRDLL_Verify_SetOption("accuraterip_url", "off");
    cli::setQuiet(request.quiet);
    if (request.replayGain && !request.quiet)
        std::fprintf(stderr, "vellora-cli: --replaygain: this rip is not verified (no checksums, no log)\n");
    std::vector<uint32_t> tracks;
    if (!cli::resolveTracks(request, tracks))
        return 1;
    if (!cli::prepareFolder(request.out))
        return 1;
    if (request.speed >= 0 && !VLRDLL_SetDriveSpeed(request.drive, request.speed) && !request.quiet)
        std::fprintf(stderr, "vellora-cli: drive %c: does not take a reading speed; it reads as it does\n",
            request.drive);
    const int status = ripTracks(request, tracks);
    // Out comes the disc once it is ripped, bad sectors or not; a failed or stopped rip leaves it in.
    if (request.eject && (status == 0 || status == 3 || status == 4) && !VLRDLL_EjectDisc(request.drive))
        std::fprintf(stderr, "vellora-cli: drive %c: did not open its tray\n", request.drive);
    return status;
}

namespace {

int ripTracks(const cli::RipRequest& request, const std::vector<uint32_t>& tracks)
{

    const std::unique_ptr<VlrDiscRip, void (*)(VlrDiscRip*)> rip(
        VLRDLL_DiscRip_Create(request.drive, request.format), [](VlrDiscRip* r) { VLRDLL_DiscRip_Free(r); });
    const int quality = qualityOf(request, request.format);
    bool settingsRefused = !rip
        || (request.format != VLR_DISC_FORMAT_WAV && quality >= 0
            && !VLRDLL_DiscRip_SetQuality(rip.get(), quality));
    for (int32_t format : request.alsoFormats)
        settingsRefused
            = settingsRefused || !VLRDLL_DiscRip_AddFormat(rip.get(), format, qualityOf(request, format));
    if (settingsRefused) {
        std::fprintf(stderr, "vellora-cli: the engine refused the format settings\n");
        return 1;
    }
    VLRDLL_DiscRip_SetJobs(rip.get(), request.jobs);
    VLRDLL_DiscRip_SetOverwrite(rip.get(), request.overwrite);
    VLRDLL_DiscRip_SetReplayGain(rip.get(), request.replayGain);
    VLRDLL_DiscRip_SetKeepGoing(rip.get(), request.keepGoing);

    // Files that cannot be written are reported now and their tracks left out; the others are ripped.
    cli::RipMetadata meta(request.drive, request.offline, request.release);
    if (!meta.usable())
        return 2;
    const uint32_t tagFlags
        = (request.id3v24 ? uint32_t(VLR_TAG_ID3V24) : 0u) | (request.id3v1 ? uint32_t(VLR_TAG_ID3V1) : 0u);
    cli::RipDisplay display;
    std::vector<Planned> planned;
    std::vector<cli::RefusedTrack> refused;
    size_t existing = 0; // files in the way, said in one line
    size_t kept = 0; // --skip-existing: complete files left as they are
    const auto frames
        = request.skipExisting ? cli::trackFrames(request.drive, tracks) : std::map<uint32_t, uint64_t> {};
    for (uint32_t track : tracks) {
        const std::string name = vlr::joinComponents(
            vlr::expandNameTemplate(request.nameTemplate, meta.nameFields(track), request.extension()));
        const std::string path = (fs::path(request.out) / name).string();
        display.name(track, name);
        auto refuse = [&](const std::string& why) {
            std::fprintf(stderr, "vellora-cli: %s\n", why.c_str());
            display.finish(track, "failed");
            refused.push_back({ track, path, why });
        };
        std::string why;
        if (!makeFolders(request.out, name, why)) {
            refuse(why);
            continue;
        }
        std::error_code ec;
        const bool there = fs::symlink_status(path, ec).type() == fs::file_type::regular;
        if (there && request.skipExisting) {
            why = frames.count(track) ? cli::incompleteReason(path, frames.at(track))
                                      : path + ": the disc gives no length to check it by";
            if (why.empty()) {
                ++kept;
                if (!cli::quiet())
                    display.finish(track, "complete already, left as it is");
                continue;
            }
            // A file that is not complete is replaced only when asked to.
            if (!request.overwrite) {
                refuse(why + " (--overwrite replaces it)");
                continue;
            }
        } else if (there && !request.overwrite) {
            ++existing;
            refused.push_back({ track, path, path + " exists (--overwrite replaces it)" });
            continue;
        }
        if (!(why = cli::outputRefusal(path, request.overwrite)).empty()) {
            refuse(why);
            continue;
        }
        // The same track in the other formats: the same name with their extensions.
        for (int32_t format : request.alsoFormats)
            if (why.empty())
                why = cli::outputRefusal(
                    fs::path(path).replace_extension(cli::RipRequest::extensionOf(format)).string(),
                    request.overwrite);
        if (!why.empty()) {
            refuse(why);
            continue;
        }
        planned.push_back({ track, name, path });
        VLRDLL_DiscRip_AddTrack(rip.get(), track, path.c_str());
    }
    if (existing)
        std::fprintf(stderr,
            "vellora-cli: a file exists already for %zu of the %zu tracks in %s; --skip-existing rips only "
            "the "
            "missing ones, --overwrite replaces them\n",
            existing, tracks.size(), request.out.c_str());
    if (planned.empty() && refused.empty()) {
        if (!cli::quiet())
            std::fprintf(stderr, "vellora-cli: every track's file is there and complete; nothing to rip\n");
        return 0;
    }
    if (planned.empty())
        return 1;
    if (request.verified()) {
        // A verified rip proves the disc it was asked for, or none of it, unless told to keep going.
        if (!refused.empty() && !request.keepGoing)
            return 1;
        cli::VerifiedRipPlan plan { request.drive, {}, {}, request.format, quality, request.jobs,
            request.overwrite, request.mode, request.offsetGiven, request.offset, request.out, &meta,
            tagFlags, {}, {}, request.json, request.keepGoing, refused, {} };
        for (int32_t format : request.alsoFormats)
            plan.alsoFormats.emplace_back(format, qualityOf(request, format));
        for (const auto& p : planned) {
            plan.tracks.push_back(p.track);
            plan.paths.push_back(p.path);
        }
        // The log and cue sheet go beside the files they describe (the cue sheet names them without a
        // folder): in the album's folder when the name template makes one.
        plan.out = fs::path(planned.front().path).parent_path().string();
        // A rip that leaves tracks out (kept from an earlier one, or refused) writes no cue sheet: it would
        // name only the tracks ripped now. An earlier rip's log and cue sheet stay; this one's log goes to a
        // free name.
        std::error_code ec;
        if (!refused.empty()
            || (request.skipExisting
                && (kept || fs::exists(fs::path(plan.out) / "rip.log", ec)
                    || fs::exists(fs::path(plan.out) / "rip.cue", ec))))
            plan.logPath = cli::freeLogPath(plan.out);
        return cli::ripVerified(plan);
    }

    cli::InterruptCatcher interrupts;
    VLRDLL_DiscRip_SetTagFlags(rip.get(), tagFlags);
    RunContext context { &display, &meta, tagFlags };
    const int32_t status = VLRDLL_DiscRip_Run(rip.get(), runProgress, fileDone, &context);
    uint64_t unreadable = 0;
    std::vector<uint32_t> failed;
    for (const auto& r : refused)
        failed.push_back(r.track);
    for (size_t i = 0; i < planned.size(); ++i) {
        const uint32_t lost = VLRDLL_DiscRip_UnreadableSectors(rip.get(), static_cast<uint32_t>(i));
        switch (VLRDLL_DiscRip_TrackStatus(rip.get(), static_cast<uint32_t>(i))) {
        case VLR_TRACK_DONE:
            unreadable += lost;
            // The file is whole, but with silence where the disc could not be read: no plain "done".
            display.finish(planned[i].track,
                lost ? (std::to_string(lost) + (lost == 1 ? " sector" : " sectors") + " unreadable").c_str()
                     : "done");
            break;
        case VLR_TRACK_CANCELLED:
            display.finish(planned[i].track, "cancelled");
            std::fprintf(stderr,
                "vellora-cli: %s holds only what was ripped before the stop (a file that was there before "
                "is kept instead)\n",
                planned[i].path.c_str());
            break;
        case VLR_TRACK_FAILED:
            display.finish(planned[i].track, "failed");
            failed.push_back(planned[i].track);
            break;
        default:
            break; // never started: nothing to say, no file
        }
    }
    if (status == VLR_RIP_CANCELLED || cli::InterruptCatcher::requested()) {
        std::fprintf(stderr, "vellora-cli: stopped\n");
        return 130;
    }
    if (status == VLR_RIP_FAILED)
        std::fprintf(stderr, "vellora-cli: %s\n", VLRDLL_DiscRip_Error(rip.get()));
    if (request.keepGoing)
        cli::reportFailedTracks(failed);
    return status == VLR_RIP_FAILED ? 1 : cli::finishedStatus(static_cast<int>(failed.size()), unreadable);
}

} // namespace
