#include "pipeline/disc_rip_job.h"

#include "disc/drive_access.h"
#include "disc/toc_reader.h"
#include "pipeline/drive_track_source.h"
#include "pipeline/spill_file.h"
#include "pipeline/track_encoder.h"
#include "tags/tag_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vlr {

namespace {

constexpr size_t kBlockBytes = DiscRipJob::kBlockSectors * VLR_SECTOR_SIZE;
constexpr uint64_t kFramesPerSector = VLR_SECTOR_SIZE / 4;
constexpr unsigned kMostJobs = 16;

// A pool block, or (data empty) a range of the lane's spill file.
struct Block {
    std::unique_ptr<uint8_t[]> data;
    size_t bytes = 0;
    uint64_t spillOffset = 0;
};

// One track between the reader and the worker that encodes it.
struct TrackLane {
    uint64_t sectors = 0; // as the table of contents gives them
    std::deque<Block> blocks; // in track order, pool blocks and spilled ranges mixed
    // Made by the reader when the pool is full while a worker has no track; dropped once the track is
    // encoded, so the disk holds at most the spilled part of the tracks being encoded.
    std::unique_ptr<SpillFile> spill;
    bool ended = false; // the reader has handed over everything it will
    bool readFailed = false;
    std::unique_ptr<LoudnessMeter> meter;
    // Finished files left for after the last track (ReplayGain tags) or for the caller to place: the
    // track's own format's first, then alsoEncode's.
    std::vector<std::shared_ptr<OutputFile>> files;
};

} // namespace

// Adds the gains to what the file's tags hold already.
static bool addGainTags(const TrackOutcome& track, const std::optional<Loudness>& album,
    const TagOptions& options, std::string& error)
{
    TagSet tags;
    if (!readTags(track.path, tags, error))
        return false;
    auto gain = [](const std::optional<Loudness>& l) {
        return l ? std::optional<ReplayGain>(ReplayGain { l->gainDb, l->peak }) : std::nullopt;
    };
    tags.trackGain = gain(track.trackGain);
    tags.albumGain = gain(album);
    return writeTags(track.path, tags, options, error);
}

TrackOutcome atWorkingPath(TrackOutcome outcome, const OutputFile& file)
{
    if (!file.workingPath().empty() && !file.committed())
        outcome.path = file.workingPath();
    return outcome;
}

TrackOutcome atFile(TrackOutcome outcome, const OutputFile& file)
{
    outcome.path = file.path();
    return atWorkingPath(std::move(outcome), file);
}

std::vector<std::filesystem::path> outputPaths(
    const DiscRipRequest& request, const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> paths { path };
    for (const EncodeSettings& also : request.alsoEncode)
        paths.push_back(std::filesystem::path(path).replace_extension(fileExtension(also.format)));
    return paths;
}

std::string checkFormats(const EncodeSettings& encode, const std::vector<EncodeSettings>& alsoEncode)
{
    if (alsoEncode.empty())
        return {};
    if (encode.format == OutputFormat::None)
        return "no further formats where no file is written";
    std::vector<std::string> extensions { fileExtension(encode.format) };
    for (const EncodeSettings& also : alsoEncode) {
        if (std::string problem = checkSettings(also); !problem.empty())
            return problem;
        if (also.format == OutputFormat::None)
            return "a further format must write files";
        const std::string extension = fileExtension(also.format);
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            return "two of the formats would write " + extension + " files";
        extensions.push_back(extension);
    }
    return {};
}

uint64_t DiscRipResult::unreadableSectors() const
{
    uint64_t total = 0;
    for (const TrackOutcome& t : tracks)
        total += t.unreadableSectors;
    return total;
}

// The state the reader and the workers share; one mutex guards it all (blocks are large, so it is
// taken a few hundred times per second at most).
struct DiscRipJob::Run {
    const DiscRipRequest& request;
    std::atomic<bool>& cancelled;

    std::mutex mutex;
    std::condition_variable blockFreed; // the reader waits for a free block
    std::condition_variable workChanged; // workers wait for a track or a block
    std::vector<std::unique_ptr<uint8_t[]>> freeBlocks;
    size_t allocatedBlocks = 0;
    size_t poolBlocks = DiscRipJob::kPoolBlocks; // for the number of workers
    std::vector<TrackLane> lanes;
    std::deque<size_t> waiting; // tracks the reader has begun and no worker has taken
    size_t idleWorkers = 0; // workers waiting for a track
    bool readerDone = false;
    bool spillAllowed = false; // with more than one worker, until a spill file fails
    std::string spillError;
    uint64_t spilledBytes = 0; // the reader's alone
    std::unique_ptr<uint8_t[]> scratch; // the reader's block for what it spills
    std::atomic<bool> failed { false }; // read without the lock by stopping()
    bool trackFailed = false; // keepGoing: a track failed on its own (under the lock)
    std::string firstError;
    std::vector<TrackOutcome> outcomes;
    DriveTracks drive { request.drive }; // the reader's, when the request brings no sources

    std::mutex progressMutex; // keeps progress calls one at a time
    uint64_t totalFrames = 0; // of work: frames encoded, plus frames read first when sources do that
    std::vector<uint64_t> framesDone;
    std::vector<uint64_t> framesReadFirst;

    uint64_t laneWork(size_t index) const
    {
        return lanes[index].sectors * kFramesPerSector * (request.sourcesReadFirst ? 2 : 1);
    }

    Run(const DiscRipRequest& r, std::atomic<bool>& c)
        : request(r)
        , cancelled(c)
    { }

    bool stopping() const { return failed || cancelled.load(); }

    // Under the lock.
    bool poolHasRoom() const { return !freeBlocks.empty() || allocatedBlocks < poolBlocks; }
    // A worker would sit idle until the reader reaches a later track, so the reader should not wait for
    // the pool in this one (under the lock).
    bool workerStarved(size_t index) const
    {
        return spillAllowed && index + 1 < lanes.size() && idleWorkers > waiting.size();
    }

    // A cancel from outside: every wait looks at its condition again.
    void stop()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        blockFreed.notify_all();
        workChanged.notify_all();
    }

    void fail(std::unique_lock<std::mutex>&, const std::string& error)
    {
        if (!failed)
            firstError = error;
        failed = true;
        blockFreed.notify_all();
        workChanged.notify_all();
    }

    void fail(const std::string& error)
    {
        std::unique_lock lock(mutex);
        fail(lock, error);
    }

    // A failure of one track: the run's, unless the request keeps going.
    void failTrack(std::unique_lock<std::mutex>& lock, const std::string& error)
    {
        if (!request.keepGoing)
            return fail(lock, error);
        if (!failed && !trackFailed)
            firstError = error;
        trackFailed = true;
    }

    void failTrack(const std::string& error)
    {
        std::unique_lock lock(mutex);
        failTrack(lock, error);
    }

    void report(size_t index, TrackStatus status)
    {
        if (!request.progress)
            return;
        std::lock_guard lock(progressMutex);
        RipProgress p;
        p.track = request.tracks[index].track;
        p.status = status;
        auto work = [&](size_t i) {
            return std::min(framesReadFirst[i], lanes[i].sectors * kFramesPerSector)
                + std::min(framesDone[i], lanes[i].sectors * kFramesPerSector);
        };
        const uint64_t expected = laneWork(index);
        p.trackPercent = expected ? static_cast<uint32_t>(work(index) * 100 / expected) : 100;
        uint64_t all = 0;
        for (size_t i = 0; i < framesDone.size(); ++i)
            all += work(i);
        {
            std::lock_guard state(mutex);
            for (size_t i = 0; i < outcomes.size(); ++i)
                if (outcomes[i].status == TrackStatus::Running)
                    p.running.push_back(request.tracks[i].track);
        }
        p.overallPercent = totalFrames ? static_cast<uint32_t>(all * 100 / totalFrames) : 100;
        if (!request.progress(p))
            stop();
    }

    void readAll();
    void readTrack(size_t index);
    bool spillBlock(TrackLane& lane, const uint8_t* data, size_t bytes, uint64_t& offset);
    void work();
    void encodeTrack(size_t index, std::unique_ptr<uint8_t[]>& readBack);
    enum class End { Complete, Stopped, Failed };
    End encodeBlocks(size_t index, const std::vector<std::shared_ptr<OutputFile>>& files,
        std::unique_ptr<uint8_t[]>& readBack, std::string& error);
};

void DiscRipJob::Run::readAll()
{
    for (size_t i = 0; i < lanes.size(); ++i) {
        if (stopping())
            break;
        readTrack(i);
    }
    std::lock_guard lock(mutex);
    readerDone = true;
    workChanged.notify_all();
}

void DiscRipJob::Run::readTrack(size_t index)
{
    const uint32_t track = request.tracks[index].track;
    std::unique_ptr<TrackSource> source = request.source ? request.source(track) : drive.open(track);
    {
        std::unique_lock lock(mutex);
        if (!source) {
            outcomes[index].status = TrackStatus::Failed;
            outcomes[index].error = "track " + std::to_string(track) + " cannot be read";
            failTrack(lock, outcomes[index].error);
            return;
        }
        waiting.push_back(index);
        workChanged.notify_all();
    }
    TrackLane& lane = lanes[index];
    if (request.sourcesReadFirst)
        source->watchFirstPass([this, index, &lane, shown = uint64_t { 0 }](uint64_t sectors) mutable {
            {
                std::lock_guard lock(progressMutex);
                framesReadFirst[index] = sectors * kFramesPerSector;
            }
            const uint64_t percent = lane.sectors ? sectors * 100 / lane.sectors : 100;
            if (percent == shown)
                return; // a call per percent is plenty
            shown = percent;
            TrackStatus status;
            {
                std::lock_guard lock(mutex);
                status = outcomes[index].status;
            }
            report(index, status);
        });
    if (request.observer)
        request.observer->trackBegins(track, lane.sectors);
    uint64_t delivered = 0;
    bool stopped = false;
    // Takes a pool block under the lock; a new one is left to allocate after it.
    auto takePoolBlock = [&](Block& block) {
        if (!freeBlocks.empty()) {
            block.data = std::move(freeBlocks.back());
            freeBlocks.pop_back();
        } else {
            ++allocatedBlocks;
        }
    };
    // The reader fills blocks whole: no zeroing first.
    auto allocate = [](Block& block) {
        if (!block.data)
            block.data = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
    };
    while (delivered < lane.sectors) {
        Block block;
        bool spilling = false;
        {
            std::unique_lock lock(mutex);
            blockFreed.wait(lock, [&] { return stopping() || poolHasRoom() || workerStarved(index); });
            if (stopping()) {
                stopped = true;
                break;
            }
            spilling = !poolHasRoom();
            if (!spilling)
                takePoolBlock(block);
        }
        if (!spilling)
            allocate(block);
        else if (!scratch)
            scratch = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
        uint8_t* into = spilling ? scratch.get() : block.data.get();
        const size_t want
            = static_cast<size_t>(std::min<uint64_t>(DiscRipJob::kBlockSectors, lane.sectors - delivered));
        const size_t got = std::min(source->read(into, want), want);
        if (got == 0) {
            if (!spilling) {
                std::lock_guard lock(mutex);
                freeBlocks.push_back(std::move(block.data));
            }
            break;
        }
        block.bytes = got * VLR_SECTOR_SIZE;
        delivered += got;
        if (request.observer)
            request.observer->pcm(track, into, block.bytes);
        if (spilling && !spillBlock(lane, into, block.bytes, block.spillOffset)) {
            // The spill failed: this block waits for the pool as every block did before.
            std::unique_lock lock(mutex);
            blockFreed.wait(lock, [&] { return stopping() || poolHasRoom(); });
            if (stopping()) {
                stopped = true;
                break;
            }
            takePoolBlock(block);
            lock.unlock();
            allocate(block);
            std::memcpy(block.data.get(), into, block.bytes);
        }
        std::lock_guard lock(mutex);
        lane.blocks.push_back(std::move(block));
        workChanged.notify_all();
    }
    const bool complete = delivered == lane.sectors;
    if (request.observer)
        request.observer->trackEnds(track, complete && !stopped);
    std::unique_lock lock(mutex);
    outcomes[index].unreadableSectors = source->unreadableSectors();
    lane.ended = true;
    if (!complete && !stopped) {
        lane.readFailed = true;
        TrackOutcome& outcome = outcomes[index];
        outcome.error = "track " + std::to_string(track) + " ended after " + std::to_string(delivered)
            + " of " + std::to_string(lane.sectors) + " sectors: the drive stopped delivering";
        if (outcome.status == TrackStatus::Pending) { // no worker took it; none will now
            outcome.status = TrackStatus::Failed;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), index), waiting.end());
        }
        failTrack(lock, outcome.error);
    }
    workChanged.notify_all();
}

// Appends a block the reader has read to the lane's spill file, making the file first. A failure turns
// spilling off for the rest of the run; it costs speed, never the rip.
bool DiscRipJob::Run::spillBlock(TrackLane& lane, const uint8_t* data, size_t bytes, uint64_t& offset)
{
    std::string error;
    if (!lane.spill)
        lane.spill = SpillFile::create(error);
    if (lane.spill && lane.spill->append(data, bytes, offset, error)) {
        spilledBytes += bytes;
        return true;
    }
    std::lock_guard lock(mutex);
    spillAllowed = false;
    spillError = error;
    return false;
}

void DiscRipJob::Run::work()
{
    std::unique_ptr<uint8_t[]> readBack; // one block, for what the reader spilled
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(mutex);
            ++idleWorkers;
            blockFreed.notify_all(); // a reader waiting for the pool may spill instead
            workChanged.wait(lock, [&] { return stopping() || !waiting.empty() || readerDone; });
            --idleWorkers;
            if (stopping() || waiting.empty())
                return;
            index = waiting.front();
            waiting.pop_front();
            outcomes[index].status = TrackStatus::Running;
        }
        report(index, TrackStatus::Running);
        encodeTrack(index, readBack);
        report(index, outcomes[index].status);
    }
}

void DiscRipJob::Run::encodeTrack(size_t index, std::unique_ptr<uint8_t[]>& readBack)
{
    TrackOutcome& outcome = outcomes[index]; // this worker's alone while it runs the track
    TrackLane& lane = lanes[index];
    const bool writes = request.encode.format != OutputFormat::None;
    // One file per format, the track's own first; each removes its partial on every way out until placed.
    const std::vector<std::filesystem::path> paths
        = writes ? outputPaths(request, outcome.path) : std::vector { outcome.path };
    std::vector<std::shared_ptr<OutputFile>> files;
    for (size_t k = 0; k < paths.size(); ++k)
        files.push_back(std::make_shared<OutputFile>());
    End end = End::Failed;
    std::string error;
    try {
        for (size_t k = 0; writes && k < files.size() && error.empty(); ++k)
            if (!files[k]->open(paths[k], request.overwrite))
                error = paths[k].string() + ": " + files[k]->reason();
        if (error.empty())
            end = encodeBlocks(index, files, readBack, error);
    } catch (const std::exception& e) { // the unexpected only: out of memory, a refused setting
        error = e.what();
        end = End::Failed;
    }
    if (end == End::Failed) {
        if (!error.empty())
            failTrack(error);
        for (const auto& file : files)
            file->discard();
        std::lock_guard lock(mutex);
        outcome.status = TrackStatus::Failed;
        if (outcome.error.empty()) // the reader may have said why already
            outcome.error = error.empty() ? "stopped by the failure of another track" : error;
        return;
    }
    if (end == End::Stopped) {
        // What was done is kept only where it takes no earlier file's place.
        if (writes && request.callerPlacesFiles)
            lane.files = files;
        else if (writes)
            for (const auto& file : files)
                if (!file->commit(false))
                    file->discard();
        std::lock_guard lock(mutex);
        outcome.status = TrackStatus::Cancelled;
        return;
    }
    if (lane.meter)
        outcome.trackGain = lane.meter->result();
    if (writes && (request.replayGain || request.callerPlacesFiles)) {
        lane.files = files; // tagged and placed after the last track
    } else if (writes) {
        // Each file in turn; the first that fails fails the track, and the ones after it go.
        std::filesystem::path refused; // the file that failed
        for (const auto& file : files) {
            if (!refused.empty()) {
                file->discard();
                continue;
            }
            if (request.fileComplete && !request.fileComplete(atFile(outcome, *file), std::nullopt, error)) {
                file->discard();
            } else if (!file->commit()) {
                error = file->path().string() + ": " + file->reason();
                file->discard();
            }
            if (!file->committed())
                refused = file->path();
        }
        if (!refused.empty()) {
            std::unique_lock lock(mutex);
            outcome.error = error;
            outcome.status = TrackStatus::Failed;
            failTrack(lock, error.rfind(refused.string(), 0) == 0 ? error : refused.string() + ": " + error);
            return;
        }
    }
    std::lock_guard lock(mutex);
    outcome.status = TrackStatus::Done;
}

// The lane's blocks through an encoder per file into the files, until the track ends, the run stops or a
// write fails; the files are finished (synced) unless one failed.
auto DiscRipJob::Run::encodeBlocks(size_t index, const std::vector<std::shared_ptr<OutputFile>>& files,
    std::unique_ptr<uint8_t[]>& readBack, std::string& error) -> End
{
    TrackOutcome& outcome = outcomes[index];
    TrackLane& lane = lanes[index];
    PcmFormat format;
    format.frames = lane.sectors * kFramesPerSector;
    std::vector<std::unique_ptr<TrackEncoder>> encoders;
    for (size_t k = 0; k < files.size(); ++k)
        encoders.push_back(
            makeTrackEncoder(k == 0 ? request.encode : request.alsoEncode[k - 1], format, *files[k]));
    if (request.replayGain)
        lane.meter = std::make_unique<LoudnessMeter>(format.channels, format.sampleRate);
    uint32_t shownPercent = 0;
    End end = End::Failed;
    for (;;) {
        Block block;
        {
            std::unique_lock lock(mutex);
            workChanged.wait(lock, [&] { return stopping() || !lane.blocks.empty() || lane.ended; });
            if (stopping()) {
                end = failed ? End::Failed : End::Stopped;
                break;
            }
            if (lane.blocks.empty()) {
                end = lane.readFailed ? End::Failed : End::Complete;
                break;
            }
            block = std::move(lane.blocks.front());
            lane.blocks.pop_front();
        }
        const uint8_t* pcm = block.data.get();
        if (!pcm) {
            if (!readBack)
                readBack = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
            std::string why;
            if (!lane.spill->read(block.spillOffset, readBack.get(), block.bytes, why)) {
                error = "track " + std::to_string(outcome.track) + ": " + why;
                return End::Failed;
            }
            pcm = readBack.get();
        }
        const auto* frames = reinterpret_cast<const int16_t*>(pcm);
        const size_t count = block.bytes / 4;
        for (const auto& encoder : encoders)
            if (!encoder->encode(frames, count, error))
                return End::Failed;
        if (lane.meter)
            lane.meter->add(frames, count);
        if (block.data) {
            std::lock_guard lock(mutex);
            freeBlocks.push_back(std::move(block.data));
            blockFreed.notify_one();
        }
        {
            std::lock_guard lock(progressMutex);
            framesDone[index] += count;
        }
        outcome.frames += count;
        const uint32_t percent = static_cast<uint32_t>(
            outcome.frames * 100 / std::max<uint64_t>(1, lane.sectors * kFramesPerSector));
        if (percent != shownPercent) {
            shownPercent = percent;
            report(index, TrackStatus::Running);
        }
    }
    if (end == End::Complete) {
        std::lock_guard lock(mutex); // the reader is done with the lane
        lane.spill.reset();
    }
    if (end == End::Failed)
        return end;
    for (size_t k = 0; k < files.size(); ++k) {
        if (!encoders[k]->finish(error))
            return End::Failed;
        if (request.encode.format != OutputFormat::None && !files[k]->finish()) {
            error = writeFailure(*files[k]);
            return End::Failed;
        }
    }
    return end;
}

// Files left for after the last track: with ReplayGain they get their tags in disc order now that the album
// gain is known, still under their partial names; then each takes its final name, or is handed over.
void DiscRipJob::placeFiles(Run& run, DiscRipResult& result) const
{
    result.files.resize(result.tracks.size());
    // The first refusal stops the tagging (unless the request keeps going); the files after it are placed as
    // they are.
    bool tagging = true;
    for (size_t i = 0; i < result.tracks.size(); ++i) {
        TrackOutcome& t = result.tracks[i];
        std::vector<std::shared_ptr<OutputFile>> files = std::move(run.lanes[i].files);
        if (files.empty())
            continue;
        std::string error;
        std::filesystem::path failed = t.path; // the file the error is about
        if (t.status == TrackStatus::Done && request_.replayGain && tagging) {
            bool tagged = true;
            for (const auto& file : files) {
                const TrackOutcome working = atFile(t, *file);
                tagged = (!request_.fileComplete || request_.fileComplete(working, result.albumGain, error))
                    && (!request_.replayGainTags
                        || addGainTags(working, result.albumGain, request_.tagOptions, error));
                if (!tagged) {
                    failed = file->path();
                    break;
                }
            }
            if (!tagged) // the track failed: none of its files stays
                for (const auto& file : files)
                    file->discard();
            tagging = tagged || request_.keepGoing;
        }
        if (files.front()->isOpen() && request_.callerPlacesFiles) {
            result.files[i] = std::move(files);
            continue;
        }
        if (t.status == TrackStatus::Cancelled) {
            for (const auto& file : files)
                if (!file->commit(false)) // an earlier file of that name stays
                    file->discard();
            continue;
        }
        bool placed = true;
        for (const auto& file : files) {
            if (!placed) {
                file->discard();
                continue;
            }
            if (file->isOpen() && !file->commit()) {
                error = file->reason();
                failed = file->path();
            }
            placed = file->committed();
        }
        if (placed)
            continue;
        t.status = TrackStatus::Failed;
        t.error = error;
        if (result.status != RunStatus::Failed)
            result.error = failed.string() + ": " + error;
        result.status = RunStatus::Failed;
    }
}

DiscRipJob::DiscRipJob(DiscRipRequest request)
    : request_(std::move(request))
{
    // Without files there is nothing to tag, and a refused hook must not remove what a path names.
    if (request_.encode.format == OutputFormat::None) {
        request_.fileComplete = nullptr;
        request_.replayGainTags = false;
    }
}

DiscRipJob::~DiscRipJob() = default;

void DiscRipJob::cancel()
{
    std::lock_guard lock(runMutex_);
    cancelled_ = true;
    if (run_)
        run_->stop();
}

DiscRipResult DiscRipJob::run()
{
    DiscRipResult result;
    Run run(request_, cancelled_);
    run.lanes.resize(request_.tracks.size());
    run.framesDone.assign(request_.tracks.size(), 0);
    run.framesReadFirst.assign(request_.tracks.size(), 0);
    for (const RipTrack& t : request_.tracks) {
        TrackOutcome o;
        o.track = t.track;
        o.path = t.path;
        run.outcomes.push_back(o);
    }
    result.tracks = run.outcomes;
    if (const std::string problem = checkSettings(request_.encode); !problem.empty()) {
        result.error = problem;
        return result;
    }
    if (const std::string problem = checkFormats(request_.encode, request_.alsoEncode); !problem.empty()) {
        result.error = problem;
        return result;
    }
    if (request_.tracks.empty()) {
        result.error = "no tracks to rip";
        return result;
    }
    const TocHandle toc = readToc(request_.drive);
    if (!toc) {
        result.error = std::string("drive ") + static_cast<char>(request_.drive) + ": holds no readable disc";
        return result;
    }
    for (size_t i = 0; i < request_.tracks.size(); ++i) {
        TrackInfo info {};
        const uint32_t track = request_.tracks[i].track;
        if (!audioSpan(toc.get(), track, info)) {
            result.error = track == 0 ? std::string("the disc has no hidden audio before track 1")
                                      : "the disc has no audio track " + std::to_string(track);
            return result;
        }
        run.lanes[i].sectors = info.SectorCount;
        run.totalFrames += run.laneWork(i);
    }

    unsigned jobs = request_.jobs ? request_.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min<unsigned>({ jobs, kMostJobs, static_cast<unsigned>(request_.tracks.size()) });
    run.poolBlocks = poolBlocks(jobs);
    // One worker is never idle while the reader is in another track: it waits only for the next one.
    run.spillAllowed = jobs > 1;
    {
        std::lock_guard lock(runMutex_);
        run_ = &run;
    }
    {
        std::vector<std::jthread> workers;
        std::jthread reader([&] { run.readAll(); });
        for (unsigned i = 0; i < jobs; ++i)
            workers.emplace_back([&] { run.work(); });
    } // every thread has ended here
    {
        std::lock_guard lock(runMutex_);
        run_ = nullptr;
    }

    result.tracks = run.outcomes;
    result.error = run.firstError;
    result.spilledBytes = run.spilledBytes;
    result.spillError = run.spillError;
    result.status = run.failed ? RunStatus::Failed
        : run.cancelled        ? RunStatus::Cancelled
        : run.trackFailed      ? RunStatus::Failed
                               : RunStatus::Done;
    if (request_.replayGain) {
        std::vector<const LoudnessMeter*> meters;
        for (size_t i = 0; i < run.lanes.size(); ++i)
            if (result.tracks[i].status == TrackStatus::Done && run.lanes[i].meter)
                meters.push_back(run.lanes[i].meter.get());
        if (result.status == RunStatus::Done)
            result.albumGain = LoudnessMeter::album(meters);
    }
    placeFiles(run, result);
    return result;
}

} // namespace vlr
