// A whole-disc rip: one reader thread reads the chosen tracks in disc order and hands their PCM through a
// bounded pool of blocks to N encoder workers, each writing its own track file. When the pool is full and
// a worker has no track, the reader puts the rest of its track in a temporary file and goes on to the next.
//
//   drive --> reader thread --> [ block pool, at most kPoolBytes ] --> worker 1 .. N --> track files
//              (observer sees   [ spill file when a worker idles ]    (ReplayGain measured
//               every block)                                            on the same blocks)
#pragma once

#include "common/output_file.h"
#include "pipeline/encode_settings.h"
#include "pipeline/loudness.h"
#include "pipeline/track_source.h"
#include "tags/tag_set.h"
#include "vlr_dll.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vlr {

struct RipTrack {
    uint32_t track = 0;
    std::filesystem::path path; // the file this track is written to
};

enum class TrackStatus {
    Pending, // not reached
    Running,
    Done, // the file is complete
    Failed, // nothing new is at the path (an earlier file there stays)
    // The file holds what was done before the stop, with true sizes in its headers; where a file of that
    // name was there before, that earlier file stays instead.
    Cancelled,
};

struct TrackOutcome {
    uint32_t track = 0;
    std::filesystem::path path;
    TrackStatus status = TrackStatus::Pending;
    uint64_t frames = 0; // stereo sample frames written
    uint64_t unreadableSectors = 0;
    std::optional<Loudness> trackGain; // with replayGain, once the track is done
    std::string error; // why it failed
};

// What the progress callback sees; serialised, so it never runs twice at once (it comes from the workers,
// and from the reader during a first pass).
struct RipProgress {
    uint32_t track = 0; // the track whose state changed
    TrackStatus status = TrackStatus::Running;
    uint32_t trackPercent = 0;
    uint32_t overallPercent = 0; // of all frames of all tracks, encoded
    std::vector<uint32_t> running; // the tracks being encoded now, in disc order
};

struct DiscRipRequest {
    DriveLetter drive = 0;
    std::vector<RipTrack> tracks; // ripped in this order (disc order reads best)
    EncodeSettings encode;
    // More formats from the same read: each track is also written in each of these, beside its file (its
    // path with that format's extension; see outputPaths). Empty: one file per track. Every hook below
    // (fileComplete, ReplayGain tags) is called for every file.
    std::vector<EncodeSettings> alsoEncode;
    unsigned jobs = 0; // encoder workers; 0 = the number of cores, 1 = one track after the other
    bool overwrite = false;
    // A track that fails fails alone: the others are still read and written, and the run ends as Failed.
    bool keepGoing = false;
    bool replayGain = false; // track and album gain (ReplayGain 2.0, EBU R 128 loudness)
    // With replayGain: the gains are added to each complete file's tags after fileComplete (which may
    // write the other tags first), with these options.
    bool replayGainTags = false;
    TagOptions tagOptions;
    TrackSourceFactory source; // empty: plain reading of the drive
    // The sources read each track whole before delivering it (TrackSource::watchFirstPass): progress
    // counts that first pass as half of the track's work.
    bool sourcesReadFirst = false;
    TrackObserver* observer = nullptr; // optional; called on the reader thread
    // After a file is complete and synced, on the worker that wrote it, e.g. to write its tags; the
    // outcome's path is then where the file is now (its partial name, see common/output_file.h), and the
    // file takes its final name only after this returns true. With replayGain the calls come after the
    // last track instead, in track order, with album gain set. False (with error set) fails the track and
    // stops the run; the file is then removed and an earlier file of that name stays.
    std::function<bool(
        const TrackOutcome& track, const std::optional<Loudness>& albumGain, std::string& error)>
        fileComplete;
    // Progress; false asks the run to stop, like cancel().
    std::function<bool(const RipProgress& progress)> progress;
    // The caller places the files: complete and stopped tracks' files keep their partial names and are
    // handed over in DiscRipResult::files (fileComplete is not called then). A verified rip's passes.
    bool callerPlacesFiles = false;
};

enum class RunStatus { Done, Failed, Cancelled };

struct DiscRipResult {
    RunStatus status = RunStatus::Failed;
    std::vector<TrackOutcome> tracks; // in request order
    std::optional<Loudness> albumGain;
    std::string error; // the first failure
    // PCM the reader put in temporary files to keep every worker busy, and why it stopped doing so (a
    // spill that fails only costs speed).
    uint64_t spilledBytes = 0;
    std::string spillError;
    // With callerPlacesFiles: each track's finished files (its path's first, then alsoEncode's), in
    // request order (empty where none).
    std::vector<std::vector<std::shared_ptr<OutputFile>>> files;
    uint64_t unreadableSectors() const;
};

// The outcome as a hook that changes the file (tags) sees it: its path where the file is now.
TrackOutcome atWorkingPath(TrackOutcome outcome, const OutputFile& file);
// The same for any of the track's files (the one of its own path, or one of another format).
TrackOutcome atFile(TrackOutcome outcome, const OutputFile& file);

// The files a track of the request writes: `path` itself, then for each of alsoEncode the same path with
// that format's extension in place of its own.
std::vector<std::filesystem::path> outputPaths(
    const DiscRipRequest& request, const std::filesystem::path& path);
// Empty when the request's further formats can be written beside its own, else why not (none beside no
// files; two formats of one extension would write one path twice).
std::string checkFormats(const EncodeSettings& encode, const std::vector<EncodeSettings>& alsoEncode);

class DiscRipJob {
public:
    // Memory the PCM blocks in flight may take, whatever the disc; encoder state comes on top (see run()).
    static constexpr size_t kBlockSectors = 32;
    static constexpr size_t kPoolBlocks = 160; // 160 x 32 x 2352 bytes = 11.5 MiB
    // A reader far ahead of its workers gains nothing and costs fresh pages: the pool grows with them.
    static constexpr size_t kBlocksPerWorker = 40; // 17 s of audio each
    static constexpr size_t poolBlocks(unsigned workers)
    {
        return std::min(kPoolBlocks, kBlocksPerWorker * std::max(1u, workers));
    }

    explicit DiscRipJob(DiscRipRequest request);
    ~DiscRipJob();
    DiscRipJob(const DiscRipJob&) = delete;
    DiscRipJob& operator=(const DiscRipJob&) = delete;

    // Runs the whole job on the calling thread (plus the reader and workers it starts) and returns once
    // every thread has ended. The first failure stops the run, unless the request says keepGoing.
    DiscRipResult run();
    // From any thread: stops the run at the next block.
    void cancel();

private:
    struct Run;
    void placeFiles(Run& run, DiscRipResult& result) const;

    DiscRipRequest request_;
    std::atomic<bool> cancelled_ { false };
    std::mutex runMutex_; // guards run_
    Run* run_ = nullptr; // the run in progress, which a cancel wakes
};

} // namespace vlr
