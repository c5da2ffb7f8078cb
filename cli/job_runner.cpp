/*
 * Runs output jobs one after another and turns their results into the CLI's exit status. The
 * status is 0 when all are done, 1 for any failure, 3 when done with unreadable sectors, and 130
 * on cancel. Before each job, outputRefusal checks the target path; the job gets the path and a
 * Progress to update. A cancel ends the whole list at once, while a refusal or failure is only
 * counted before the next job starts.
 */
#include "job_runner.h"

#include "common/output_file_open.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace cli {

namespace fs = std::filesystem;

int runJobs(const std::vector<Job>& jobs, bool overwrite, const char* pastTense)
{
    // One catcher spans the whole list, so Ctrl-C during any job is seen.
    InterruptCatcher interrupts;
    int failures = 0;
    uint64_t unreadable = 0;
    for (const Job& job : jobs) {
        if (const std::string why = outputRefusal(job.path, overwrite); !why.empty()) {
            std::fprintf(stderr, "vellora-cli: %s\n", why.c_str());
            ++failures;
            continue;
        }
        Progress progress(job.name);
        const JobResult result = job.run(job.path.c_str(), progress);
        const uint64_t lost = result.unreadableSectors;
        if (result.outcome == JobResult::Outcome::Done && lost == 0) {
            progress.finish("done");
        } else if (result.outcome == JobResult::Outcome::Done) {
            // The file is whole, but with silence where the disc could not be read: no plain "done".
            unreadable += lost;
            progress.finish(
                (std::to_string(lost) + (lost == 1 ? " sector" : " sectors") + " unreadable").c_str());
        } else if (result.outcome == JobResult::Outcome::Cancelled || InterruptCatcher::requested()) {
            progress.finish("cancelled");
            std::fprintf(stderr, "vellora-cli: stopped; %s holds only what was %s before\n", job.path.c_str(),
                pastTense);
            // The remaining jobs are not run.
            return 130;
        } else {
            progress.finish("failed");
            if (!result.error.empty())
                std::fprintf(stderr, "vellora-cli: %s\n", result.error.c_str());
            ++failures;
        }
    }
    return finishedStatus(failures, unreadable);
}

int finishedStatus(int failures, uint64_t unreadableSectors)
{
    // Failures outrank unreadable sectors: 1 comes before 3.
    if (failures)
        return 1;
    if (unreadableSectors) {
        std::fprintf(stderr,
            "vellora-cli: %llu sector%s could not be read; the files hold silence there (exit status 3)\n",
            static_cast<unsigned long long>(unreadableSectors), unreadableSectors == 1 ? "" : "s");
        return 3;
    }
    return 0;
}

void reportFailedTracks(const std::vector<uint32_t>& tracks)
{
    if (tracks.empty())
        return;
    std::string list;
    // Tracks 3 and 7 are listed as "3, 7".
    for (const uint32_t track : tracks)
        list += (list.empty() ? "" : ", ") + std::to_string(track);
    std::fprintf(stderr, "vellora-cli: track%s %s failed; the other tracks are ripped (exit status 1)\n",
        tracks.size() == 1 ? "" : "s", list.c_str());
}

bool prepareFolder(const std::string& folder)
{
    std::error_code ec;
    // A create error is reported only when the path is not a folder afterwards, so a folder that
    // already exists is accepted.
    fs::create_directories(folder, ec);
    std::error_code isFolder; // a name too long to look up is refused below, never thrown
    if (fs::is_directory(folder, isFolder))
        return true;
    // The error from creating comes first; the lookup's error is used only when creating reported
    // none.
    if (!ec)
        ec = isFolder;
    std::fprintf(stderr, "vellora-cli: cannot use folder %s%s%s\n", folder.c_str(), ec ? ": " : "",
        ec ? ec.message().c_str() : "");
    return false;
}

std::string outputRefusal(const std::string& path, bool overwrite)
{
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    // A missing path, or one whose status cannot be read, is not refused here.
    if (ec || type == fs::file_type::not_found || type == fs::file_type::none)
        return {};
    if (type == fs::file_type::regular)
        return overwrite ? "" : path + " exists (--overwrite replaces it)";
    std::string error;
    // Something other than a regular file is there, so nothing is created or truncated: only the reason.
    if (const int fd = vlr::openOutputFile(path, overwrite, error); fd >= 0)
        ::close(fd);
    return path + ": " + (error.empty() ? "is not a regular file" : error);
}

} // namespace cli
