/*
 * Converts a list of audio files on a pool of worker threads. run() checks the encode settings
 * once, then starts jthreads that claim item indices from a shared atomic counter and call
 * convert() on each one. convert() reads the source through libsndfile in 16-bit chunks, feeds a
 * TrackEncoder that writes into an OutputFile, may copy the tags, and then commits the file.
 * report() passes progress through a mutex, and a false answer sets cancelled_, which stops
 * further claims and marks a running item Cancelled. Each outcome slot is written only by the
 * worker that claimed its index.
 */
#include "pipeline/convert_batch.h"

#include "common/output_file.h"

#include "pipeline/track_encoder.h"
#include "tags/tag_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace vlr {

namespace {

// Frames per read; the buffer holds this many frames times the channel count.
constexpr sf_count_t kChunkFrames = 4096;
constexpr unsigned kMostJobs = 16;

struct CloseSndfile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

ConvertBatch::ConvertBatch(ConvertBatchRequest request)
    : request_(std::move(request))
{ }

bool ConvertBatch::report(size_t index, ItemStatus status, uint32_t percent)
{
    // With no callback, cancel() alone can stop the batch.
    if (!request_.progress)
        return !cancelled_;
    std::lock_guard lock(progressMutex_);
    if (!request_.progress(index, status, percent))
        cancelled_ = true;
    return !cancelled_;
}

ConvertItemOutcome ConvertBatch::convert(size_t index)
{
    const ConvertItem& item = request_.items[index];
    ConvertItemOutcome outcome;
    outcome.status = ItemStatus::Failed;
    OutputFile file; // removes its partial on every way out until placed
    const std::string destination = item.destination.string();
    SF_INFO info {};
    std::unique_ptr<SNDFILE, CloseSndfile> in(sf_open(item.source.string().c_str(), SFM_READ, &info));
    std::error_code ec;
    if (!in) {
        outcome.error
            = item.source.string() + ": not an audio file that can be read (" + sf_strerror(nullptr) + ")";
        return outcome;
    }
    // If the destination does not exist yet, equivalent() sets ec and returns false, so the
    // conversion goes on.
    if (std::filesystem::equivalent(item.source, item.destination, ec)) {
        outcome.error = destination + ": is the source itself";
        return outcome;
    }
    if (!file.open(item.destination, request_.overwrite)) {
        outcome.error = destination + ": " + file.reason();
        return outcome;
    }
    // An unknown or out-of-range length becomes 0, which turns off percentages below.
    const PcmFormat format { static_cast<unsigned>(info.channels), static_cast<unsigned>(info.samplerate),
        info.frames > 0 && info.frames < SF_COUNT_MAX ? static_cast<uint64_t>(info.frames) : 0 };
    std::unique_ptr<TrackEncoder> encoder;
    try {
        encoder = makeTrackEncoder(request_.encode, format, file);
    } catch (const std::exception& e) { // a source format the encoder cannot take
        outcome.error = e.what();
        return outcome;
    }
    std::vector<int16_t> buffer(static_cast<size_t>(kChunkFrames) * format.channels);
    sf_count_t done = 0;
    uint32_t shown = 0;
    bool stopped = false;
    // A read of zero frames ends the loop at end of file and on a read error alike; the check
    // after the loop tells them apart.
    while (const sf_count_t got = sf_readf_short(in.get(), buffer.data(), kChunkFrames)) {
        if (!encoder->encode(buffer.data(), static_cast<size_t>(got), outcome.error))
            return outcome;
        done += got;
        // For example, with 44100 frames and 4096 done: 409600 / 44100 = 9 percent; the result is
        // capped at 100.
        const auto percent = static_cast<uint32_t>(
            info.frames > 0 ? std::min<sf_count_t>(100, done * 100 / info.frames) : 0);
        if (percent != shown) {
            shown = percent;
            if (!report(index, ItemStatus::Running, percent)) {
                stopped = true;
                break;
            }
        }
    }
    if (sf_error(in.get()) != SF_ERR_NO_ERROR) {
        outcome.error = item.source.string() + ": " + sf_strerror(in.get());
        return outcome;
    }
    if (!encoder->finish(outcome.error))
        return outcome;
    if (!file.finish()) {
        outcome.error = writeFailure(file);
        return outcome;
    }
    // The tags go into the file while it is still partial: a failure there leaves no damaged file.
    std::string error;
    // A stopped item gets no tags, because its file is incomplete.
    if (!stopped && request_.copyTags
        && !copyTags(item.source, file.workingPath(), request_.tagOptions, error)) {
        outcome.error = destination + ": the tags were not carried over: " + error;
        return outcome;
    }
    // A stopped conversion keeps its part only where it takes no earlier file's place.
    if (!file.commit(!stopped) && !stopped) {
        outcome.error = destination + ": " + file.reason();
        return outcome;
    }
    outcome.status = stopped ? ItemStatus::Cancelled : ItemStatus::Done;
    return outcome;
}

std::vector<ConvertItemOutcome> ConvertBatch::run()
{
    std::vector<ConvertItemOutcome> outcomes(request_.items.size());
    if (const std::string problem = checkSettings(request_.encode); !problem.empty()) {
        for (auto& o : outcomes)
            o = { ItemStatus::Failed, problem };
        return outcomes;
    }
    // For example, with jobs 0, 8 cores and 3 items: min(8, 16, 3) gives 3 workers.
    unsigned jobs = request_.jobs ? request_.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min<unsigned>(
        { jobs, kMostJobs, static_cast<unsigned>(std::max<size_t>(1, request_.items.size())) });
    std::atomic<size_t> next { 0 };
    {
        // Each jthread joins as this block ends, so every outcome is written before run() returns.
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < jobs; ++w)
            workers.emplace_back([&] {
                // next++ hands each index to exactly one worker; i is read only once it has been
                // assigned.
                for (size_t i; !cancelled_ && (i = next++) < request_.items.size();) {
                    if (!report(i, ItemStatus::Running, 0))
                        break;
                    outcomes[i] = convert(i);
                    // The answer here is ignored, but a cancel it causes is seen at the top of the
                    // loop.
                    report(i, outcomes[i].status, 100);
                }
            });
    }
    return outcomes;
}

} // namespace vlr
