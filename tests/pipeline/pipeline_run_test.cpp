// The pipeline's run: every track in its own file whatever the number of workers, progress, cancel, the
// first failure stopping the run (or that track alone, when asked), a reader failing mid-disc and the bound
// on the PCM in flight.
#include "pipeline/drive_track_source.h"
#include "pipeline_fixture.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace {

using namespace vlr;
using pipelinetest::CountingObserver;
using pipelinetest::PipelineTest;
using pipelinetest::wavOf;
using testsupport::readFile;

// Rips all four tracks in the order 4, 1, 2, 3 with 1, 2, 3 and 8 workers; every WAV must hold its
// own track, whichever worker wrote it.
TEST_F(PipelineTest, EveryTrackLandsInItsOwnFileWithAnyNumberOfWorkers)
{
    for (unsigned jobs : { 1u, 2u, 3u, 8u }) {
        SCOPED_TRACE(jobs);
        DiscRipRequest r = request(OutputFormat::Wav, jobs, { 4, 1, 2, 3 });
        // Every pass writes the same paths as the pass before it.
        r.overwrite = true;
        CountingObserver observer;
        r.observer = &observer;
        std::mutex seenMutex;
        std::vector<uint32_t> completed;
        uint32_t lastOverall = 0;
        bool overallFell = false;
        // Progress may arrive from several threads; under the lock, the callback checks that the
        // overall percentage never goes back.
        r.progress = [&](const RipProgress& p) {
            std::lock_guard lock(seenMutex);
            overallFell |= p.overallPercent < lastOverall;
            lastOverall = p.overallPercent;
            return true;
        };
        // Without ReplayGain the album loudness is empty, and the file must already exist when its
        // hook runs.
        r.fileComplete = [&](const TrackOutcome& t, const std::optional<Loudness>& album, std::string&) {
            std::lock_guard lock(seenMutex);
            EXPECT_TRUE(std::filesystem::exists(t.path));
            EXPECT_FALSE(album);
            completed.push_back(t.track);
            return true;
        };
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        for (uint32_t t : { 1u, 2u, 3u, 4u }) {
            SCOPED_TRACE(t);
            EXPECT_EQ(wavOf(riptest::trackBytes(disc, static_cast<int>(t))), readFile(out(t, ".wav")));
        }
        // The reader goes in the order asked, whole tracks, each block seen once.
        EXPECT_EQ((std::vector<uint32_t> { 4, 1, 2, 3 }), observer.begun);
        // 1651 sectors of 2352 bytes each: every sector of the four tracks was counted once and
        // none was read twice.
        EXPECT_EQ(1651u * 2352, observer.bytes);
        EXPECT_EQ(4u, observer.ended.size());
        // Each ended entry pairs a track with whether it was read to its end; all four must be
        // complete.
        EXPECT_TRUE(
            std::all_of(observer.ended.begin(), observer.ended.end(), [](auto& e) { return e.second; }));
        // Completion order depends on the workers, so the list is sorted before comparing.
        std::sort(completed.begin(), completed.end());
        EXPECT_EQ((std::vector<uint32_t> { 1, 2, 3, 4 }), completed);
        EXPECT_EQ(100u, lastOverall);
        EXPECT_FALSE(overallFell);
        for (const TrackOutcome& t : result.tracks)
            EXPECT_EQ(TrackStatus::Done, t.status);
        // There are 588 frames per sector (2352 bytes / 4 bytes per stereo 16-bit frame), so 900
        // sectors give 529200 frames.
        EXPECT_EQ(900u * 588, result.tracks[0].frames);
    }
}

// One worker, cancelled from the progress callback once track 3 reaches half; tracks 1 and 2 stay
// done, track 3 is kept partial and track 4 never starts.
TEST_F(PipelineTest, CancelKeepsStartedFilesWithTrueSizesAndStartsNoMore)
{
    DiscRipRequest r = request(OutputFormat::Wav, 1);
    // The callback needs the job, which is only built after the request, so it reaches the job
    // through this pointer, set before run.
    DiscRipJob* job = nullptr;
    r.progress = [&](const RipProgress& p) {
        if (p.track == 3 && p.trackPercent >= 50)
            job->cancel(); // from the worker's thread, as a GUI would from its own
        return true;
    };
    DiscRipJob j(r);
    job = &j;
    const DiscRipResult result = j.run();
    ASSERT_EQ(RunStatus::Cancelled, result.status);
    EXPECT_EQ(TrackStatus::Done, result.tracks[0].status);
    EXPECT_EQ(TrackStatus::Done, result.tracks[1].status);
    ASSERT_EQ(TrackStatus::Cancelled, result.tracks[2].status);
    EXPECT_EQ(TrackStatus::Pending, result.tracks[3].status);
    EXPECT_FALSE(std::filesystem::exists(out(4, ".wav")));

    // The kept part: a WAV whose header states exactly what it holds, the start of the track.
    const std::vector<uint8_t> kept = readFile(out(3, ".wav"));
    const std::vector<uint8_t> whole = riptest::trackBytes(disc, 3);
    // A 44-byte WAV header comes first; what follows is the audio written before the cancel.
    ASSERT_GT(kept.size(), 44u);
    const size_t data = kept.size() - 44;
    EXPECT_LT(data, whole.size());
    // The recorded frame count times 4 bytes must equal the kept audio, and wavOf of that prefix
    // must equal the file, so the header states the kept length, not the whole track's.
    EXPECT_EQ(result.tracks[2].frames * 4, data);
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(data));
    EXPECT_EQ(wavOf(part), kept);
}

// Returning false from progress once overall reaches 30 % cancels the run just as cancel() does,
// leaving at least one track cancelled.
TEST_F(PipelineTest, ProgressAnsweringFalseStopsAsCancelDoes)
{
    DiscRipRequest r = request(OutputFormat::Flac, 2);
    r.progress = [](const RipProgress& p) { return p.overallPercent < 30; };
    const DiscRipResult result = DiscRipJob(r).run();
    EXPECT_EQ(RunStatus::Cancelled, result.status);
    EXPECT_TRUE(std::any_of(result.tracks.begin(), result.tracks.end(),
        [](const TrackOutcome& t) { return t.status == TrackStatus::Cancelled; }));
}

#ifndef _WIN32 // a FIFO in the way
// With a FIFO on track 3's MP3 path the run fails and the FIFO stays; the only files present are
// those of finished tracks.
TEST_F(PipelineTest, OneTrackThatCannotBeWrittenFailsTheRunAndLeavesNoIncompleteFile)
{
    // Track 3's name is taken by a FIFO: the opener refuses it without blocking.
    ASSERT_EQ(0, ::mkfifo(out(3, ".mp3").c_str(), 0600));
    DiscRipRequest r = request(OutputFormat::Mp3Cbr, 2);
    r.overwrite = true;
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Failed, result.status);
    EXPECT_NE(std::string::npos, result.error.find("FIFO")) << result.error;
    EXPECT_EQ(TrackStatus::Failed, result.tracks[2].status);
    EXPECT_TRUE(std::filesystem::is_fifo(out(3, ".mp3"))); // not ours to remove
    for (const TrackOutcome& t : result.tracks) {
        SCOPED_TRACE(t.track);
        // A file exists only for a track that is complete.
        if (t.status == TrackStatus::Done) {
            EXPECT_GT(std::filesystem::file_size(t.path), 0u);
        } else if (t.track != 3) {
            EXPECT_FALSE(std::filesystem::exists(t.path));
        }
    }
    // Track 4 is not done: the failure stopped the run before it finished.
    EXPECT_NE(TrackStatus::Done, result.tracks[3].status);
}
#endif

// The hook sets an error every time but refuses only track 1; that refusal fails track 1, removes
// its WAV and passes the error text to the run's result.
TEST_F(PipelineTest, FileCompleteRefusingFailsTheTrackAndRemovesItsFile)
{
    DiscRipRequest r = request(OutputFormat::Wav, 1, { 1, 2 });
    r.fileComplete = [](const TrackOutcome& t, const std::optional<Loudness>&, std::string& error) {
        error = "tags could not be written";
        return t.track != 1;
    };
    const DiscRipResult result = DiscRipJob(r).run();
    EXPECT_EQ(RunStatus::Failed, result.status);
    EXPECT_NE(std::string::npos, result.error.find("tags could not be written"));
    EXPECT_EQ(TrackStatus::Failed, result.tracks[0].status);
    EXPECT_FALSE(std::filesystem::exists(out(1, ".wav")));
}

// A drive that stops delivering in the middle of track 3.
class DyingSource : public TrackSource {
public:
    // Wraps a real track source and lets only `budget` sectors through in total; after that every
    // read returns 0, like a drive that stopped delivering.
    DyingSource(std::unique_ptr<TrackSource> inner, size_t budget)
        : inner_(std::move(inner))
        , budget_(budget)
    { }
    size_t read(uint8_t* out, size_t sectors) override
    {
        // Example with a budget of 200 and requests of 64 sectors: the reads return 64, 64, 64, 8
        // and then 0.
        const size_t got = inner_->read(out, std::min(sectors, budget_));
        // As long as the inner source returns no more than it was asked for, got never exceeds the
        // budget and the subtraction cannot wrap.
        budget_ -= got;
        return got;
    }
    // Counting unreadable sectors is left to the wrapped source.
    uint64_t unreadableSectors() const override { return inner_->unreadableSectors(); }

private:
    std::unique_ptr<TrackSource> inner_;
    size_t budget_;
};

// For WAV, FLAC and VBR MP3, track 3's source stops after 200 of its 450 sectors; the run fails,
// and neither track 3 nor the unstarted track 4 leaves a file.
TEST_F(PipelineTest, ReaderFailingMidDiscFailsTheRunAndRemovesThatTrack)
{
    for (OutputFormat format : { OutputFormat::Wav, OutputFormat::Flac, OutputFormat::Mp3Vbr }) {
        SCOPED_TRACE(static_cast<int>(format));
        DiscRipRequest r = request(format, 2);
        r.overwrite = true;
        CountingObserver observer;
        r.observer = &observer;
        // Only track 3 gets the dying wrapper; the other tracks read from drive D unchanged.
        r.source = [](uint32_t track) -> std::unique_ptr<TrackSource> {
            auto inner = openDriveTrack('D', track);
            return track == 3 ? std::make_unique<DyingSource>(std::move(inner), 200) : std::move(inner);
        };
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Failed, result.status);
        EXPECT_NE(std::string::npos, result.error.find("track 3 ended after 200 of 450 sectors"))
            << result.error;
        EXPECT_EQ(TrackStatus::Failed, result.tracks[2].status);
        EXPECT_FALSE(std::filesystem::exists(out(3, fileExtension(format))));
        EXPECT_EQ(TrackStatus::Pending, result.tracks[3].status);
        EXPECT_FALSE(std::filesystem::exists(out(4, fileExtension(format))));
        // Earlier tracks still encoding are stopped too: a file is left only for a complete track.
        for (const TrackOutcome& t : result.tracks)
            EXPECT_EQ(t.status == TrackStatus::Done, std::filesystem::exists(t.path)) << t.track;
        // The last track the reader ended is track 3, not completed: the reader began nothing
        // after it.
        EXPECT_EQ((std::pair<uint32_t, bool> { 3, false }), observer.ended.back());
    }
}

// keepGoing: the track the drive gives up on fails alone; the tracks after it are still read and written.
TEST_F(PipelineTest, KeepGoingRipsTheTracksAfterAFailedOne)
{
    // With one and with two workers, track 3 fails alone while tracks 1, 2 and 4 are still read
    // and written.
    for (unsigned jobs : { 1u, 2u }) {
        SCOPED_TRACE(jobs);
        DiscRipRequest r = request(OutputFormat::Flac, jobs);
        r.overwrite = true;
        r.keepGoing = true;
        r.source = [](uint32_t track) -> std::unique_ptr<TrackSource> {
            auto inner = openDriveTrack('D', track);
            return track == 3 ? std::make_unique<DyingSource>(std::move(inner), 200) : std::move(inner);
        };
        const DiscRipResult result = DiscRipJob(r).run();
        EXPECT_EQ(RunStatus::Failed, result.status) << "a failure is never a plain success";
        EXPECT_NE(std::string::npos, result.error.find("track 3 ended after 200 of 450 sectors"))
            << result.error;
        for (const TrackOutcome& t : result.tracks) {
            SCOPED_TRACE(t.track);
            EXPECT_EQ(t.track == 3 ? TrackStatus::Failed : TrackStatus::Done, t.status) << t.error;
            // A file exists exactly for the tracks other than 3.
            EXPECT_EQ(t.track != 3, std::filesystem::exists(t.path));
        }
    }
}

// The image is replaced (another disc's sheet and bin renamed over it) as soon as the first track is
// begun: every track still comes from the disc the rip began with, none from the other. The other disc
// has the same table and other audio, so nothing but the samples could tell the two apart.
TEST_F(PipelineTest, ImageReplacedDuringTheRipMixesNoDiscs)
{
    VELLORA_LINUX_ONLY("Windows refuses to rename over a file that is open");
    // The other image has the same track table; XOR with 0x55 changes every byte of its bin, so
    // only the audio differs.
    const discgen::Image other = discgen::writeImage(dir.file("other"), "disc", disc.tracks);
    auto bytes = readFile(other.bins[0]);
    for (uint8_t& b : bytes)
        b ^= 0x55;
    testsupport::writeFile(other.bins[0], std::string(bytes.begin(), bytes.end()));
    class Replacer : public CountingObserver {
    public:
        Replacer(const discgen::Image& from, const discgen::Image& to)
            : from_(from)
            , to_(to)
        { }
        // When track 1 begins, the other disc's bin and cue are renamed over the files of the disc
        // being ripped; the base call keeps the counting.
        void trackBegins(uint32_t track, uint64_t sectors) override
        {
            if (track == 1) {
                std::filesystem::rename(from_.bins[0], to_.bins[0]);
                std::filesystem::rename(from_.cue, to_.cue);
            }
            CountingObserver::trackBegins(track, sectors);
        }

    private:
        // Held by reference: both images are locals of the test and outlive the observer.
        const discgen::Image& from_;
        const discgen::Image& to_;
    } replacer(other, disc);
    DiscRipRequest r = request(OutputFormat::Wav, 1);
    r.observer = &replacer;
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    // The rename moved the other cue away, which shows the replacement happened.
    ASSERT_FALSE(std::filesystem::exists(other.cue)) << "replaced while the rip ran";
    // Every WAV must still equal the original disc's audio; the XORed bytes would differ in every
    // sample.
    for (uint32_t t : { 1u, 2u, 3u, 4u })
        EXPECT_EQ(wavOf(riptest::trackBytes(disc, static_cast<int>(t))), readFile(out(t, ".wav"))) << t;
}

TEST_F(PipelineTest, UnreadableSectorsAreSilenceAndCounted)
{
    // Drive D now maps to the same image with sectors 310 to 312 unreadable, three sectors in all.
    setenv("VELLORA_DRIVES", ("D=" + disc.cue + "?bad=310-312").c_str(), 1);
    DiscRipRequest r = request(OutputFormat::Wav, 2, { 3 });
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    EXPECT_EQ(3u, result.unreadableSectors());
    std::vector<uint8_t> pcm = riptest::trackBytes(disc, 3);
    // Byte offset of sector 310 within track 3; for example, if track 3 began at sector 300, the
    // silence would start at 10 * 2352 = 23520.
    const size_t at = (310 - disc.trackStart[2]) * size_t(2352);
    std::fill(pcm.begin() + static_cast<long>(at), pcm.begin() + static_cast<long>(at + 3 * 2352), 0);
    EXPECT_EQ(wavOf(pcm), readFile(out(3, ".wav")));
}

// One worker is held in its first progress report while the reader runs; the reader must stop at
// the pool's size, and the track must still finish once the worker goes on.
TEST_F(PipelineTest, ReaderWaitsWhenThePoolIsFull)
{
    // A long track and a worker held at its first block: the reader fills the pool and then waits.
    disc = discgen::writeImage(dir.file("long"), "long", { { discgen::Kind::Audio, 7000 } });
    mapDisc();
    const size_t pool = DiscRipJob::poolBlocks(1);
    // The track is longer than the pool can hold, so the reader has to wait for room.
    ASSERT_GT(7000u, pool * DiscRipJob::kBlockSectors);
    DiscRipRequest r = request(OutputFormat::Wav, 1, { 1 });
    CountingObserver observer;
    r.observer = &observer;
    size_t seenWhenHeld = 0, seenLater = 0;
    bool held = false;
    r.progress = [&](const RipProgress&) {
        if (held)
            return true;
        held = true; // the first report comes before the worker takes a block
        std::unique_lock lock(observer.mutex);
        // Waits up to 20 s for the reader to fill the pool; the wait releases the observer's mutex
        // so the reader can keep counting blocks.
        observer.changed.wait_for(lock, std::chrono::seconds(20), [&] { return observer.blocks >= pool; });
        seenWhenHeld = observer.blocks;
        // Had the reader gone on, it would deliver the next block within this time many times over.
        observer.changed.wait_for(
            lock, std::chrono::milliseconds(300), [&] { return observer.blocks > pool; });
        // Still exactly the pool: the reader delivered nothing further while the worker was held.
        seenLater = observer.blocks;
        return true;
    };
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    EXPECT_EQ(pool, seenWhenHeld);
    EXPECT_EQ(pool, seenLater);
    // Once the worker is released, the track completes whole.
    EXPECT_EQ(wavOf(riptest::trackBytes(disc, 1)), readFile(out(1, ".wav")));
}

// Each case changes one part of a valid request; the job must fail with a message containing the
// given text and must write no file.
TEST_F(PipelineTest, RefusedRequestsStartNothing)
{
    struct Case {
        const char* name;
        std::function<void(DiscRipRequest&)> change;
        const char* error;
    };
    const Case cases[] = {
        { "no tracks", [](DiscRipRequest& r) { r.tracks.clear(); }, "no tracks" },
        { "data track",
            [](DiscRipRequest& r) {
                // Track 5 is a data track (as the case's name says), so it gets the same message
                // as the nonexistent track 9.
                r.tracks = { { 5, "x.wav" } };
            },
            "no audio track 5" },
        { "no such track",
            [](DiscRipRequest& r) {
                r.tracks = { { 9, "x.wav" } };
            },
            "no audio track 9" },
        { "empty drive", [](DiscRipRequest& r) { r.drive = 'Q'; }, "no readable disc" },
        { "flac level",
            [](DiscRipRequest& r) {
                // Aggregate encode settings whose values the job must reject, with the error named
                // in the case.
                r.encode = { OutputFormat::Flac, 128, 2, 9 };
            },
            "FLAC level" },
        { "vbr preset",
            [](DiscRipRequest& r) {
                r.encode = { OutputFormat::Mp3Vbr, 128, 10 };
            },
            "VBR preset" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscRipRequest r = request(OutputFormat::Wav, 2);
        c.change(r);
        const DiscRipResult result = DiscRipJob(r).run();
        EXPECT_EQ(RunStatus::Failed, result.status);
        EXPECT_NE(std::string::npos, result.error.find(c.error)) << result.error;
        EXPECT_FALSE(std::filesystem::exists(out(1, ".wav")));
    }
}

// A file already at track 2's path stops the run and keeps its content; with overwrite, the same
// request succeeds and replaces it.
TEST_F(PipelineTest, ExistingFilesAreKeptUnlessOverwriteIsAsked)
{
    testsupport::writeFile(out(2, ".wav"), "mine");
    DiscRipRequest r = request(OutputFormat::Wav, 2);
    const DiscRipResult result = DiscRipJob(r).run();
    EXPECT_EQ(RunStatus::Failed, result.status);
    EXPECT_EQ((std::vector<uint8_t> { 'm', 'i', 'n', 'e' }), readFile(out(2, ".wav")));
    r.overwrite = true;
    EXPECT_EQ(RunStatus::Done, DiscRipJob(r).run().status);
    EXPECT_EQ(wavOf(riptest::trackBytes(disc, 2)), readFile(out(2, ".wav")));
}

} // namespace
