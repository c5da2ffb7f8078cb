// The one loop of the verbs that write files (rip, convert): each job is one output file.
#pragma once

#include "progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cli {

struct JobResult {
    enum class Outcome { Done, Failed, Cancelled };
    Outcome outcome = Outcome::Failed;
    uint64_t unreadableSectors = 0; // Done, with silence where the disc could not be read
    std::string error; // Failed: the reason, shown when there is one
};

struct Job {
    std::string name; // shown beside the progress bar
    std::string path; // the file the job writes
    // The engine's work; it reports to progress (cli::progressOf or a ShownProgress).
    std::function<JobResult(const char* path, Progress& progress)> run;
};

// Runs the jobs in order, one engine call a file. A path with an outputRefusal is left alone (and
// counts as a failure); a failed job does not stop the others; Ctrl-C stops the run within the job under way.
// Returns the exit status: 0 all done, 1 any failed, 3 done but sectors unreadable, 130 interrupted.
// pastTense ("ripped") words the note about the file an interruption leaves behind.
int runJobs(const std::vector<Job>& jobs, bool overwrite, const char* pastTense);

// Creates the output folder when missing; false, with the reason on stderr, when it is not usable.
bool prepareFolder(const std::string& folder);

// Why path cannot take an output before anything is read: it exists and may not be replaced, or it is
// not a regular file (the engine's opener would refuse it later, in the middle of the run). The message
// names the path; empty when the path is usable.
std::string outputRefusal(const std::string& path, bool overwrite);

// The exit status of a run that was not interrupted: 1 when a file failed, 3 (with a note on stderr)
// when all are done but unreadable sectors were filled with silence, else 0.
int finishedStatus(int failures, uint64_t unreadableSectors);

// rip --keep-going: one line on stderr naming the tracks that failed ("tracks 2, 5 failed; the other tracks
// are ripped (exit status 1)"); nothing when none did.
void reportFailedTracks(const std::vector<uint32_t>& tracks);

} // namespace cli
