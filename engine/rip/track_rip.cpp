/*
 * Sends a rip request to the WAV or MP3 ripper and holds the end steps both share: a user-facing
 * message for a file failure, and finishing then placing the file. The C-callback exports go
 * through ripForExport, which always overwrites, prints the error and the count of unreadable
 * sectors on stderr, and reduces the status to 1 or 0.
 */
#include "rip/track_rip.h"

#include "rip/rip_mp3.h"
#include "rip/rip_wav.h"

#include <cstdio>

namespace vlr {

std::string fileFailure(const OutputFile& file)
{
    return std::string(
               file.failedAt() == OutputFile::Stage::Create ? "Unable to create " : "Unable to write ")
        + file.path().string() + ": " + file.reason();
}

bool placeRipFile(OutputFile& file, bool cancelled, std::string& error)
{
    // A finished rip needs commit to succeed; for a stopped rip commit(false) is still tried but
    // its result is ignored, so only a failed finish turns a stop into an error.
    if (file.finish() && (file.commit(!cancelled) || cancelled))
        return true;
    error = fileFailure(file);
    return false;
}

TrackRipOutcome ripTrack(const TrackRipRequest& request)
{
    // Any format other than Wav goes to the MP3 ripper.
    return request.format == RipFormat::Wav ? ripWav(request) : ripMp3(request);
}

namespace {

int32_t ripForExport(
    DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress, RipFormat format)
{
    if (!path)
        return 0;
    TrackRipRequest request;
    request.drive = drive;
    request.track = track;
    request.path = path;
    request.format = format;
    request.overwrite = true;
    if (progress)
        request.progress = [progress](uint32_t percent) { return progress(percent) != 0; };
    const TrackRipOutcome outcome = ripTrack(request);
    if (!outcome.error.empty())
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
    if (const uint32_t n = outcome.unreadableSectors)
        std::fprintf(stderr, "%u sector%s of track %u could not be read and %s %s\n", n, n == 1 ? "" : "s",
            track, n == 1 ? "was" : "were",
            format == RipFormat::Wav ? "written as silence" : "encoded as silence");
    // A stopped rip returns 0 just as a failed one does, even when its file is kept.
    return outcome.status == RipStatus::Done ? 1 : 0;
}

} // namespace

int32_t ripTrackToWav(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress)
{
    return ripForExport(drive, track, path, progress, RipFormat::Wav);
}

int32_t ripTrackToMp3(DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress)
{
    return ripForExport(drive, track, path, progress, RipFormat::Mp3);
}

} // namespace vlr
