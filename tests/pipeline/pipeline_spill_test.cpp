// A reader ahead of its pool: with a worker idle and the pool full of a long track, the rest of that
// track waits in a temporary file so the next track can start; a temporary file that cannot be made only
// brings back the wait.
#include "pipeline_fixture.h"

#include <chrono>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr const char* kTempFolder = "TMP"; // the first place the system looks
#else
constexpr const char* kTempFolder = "TMPDIR";
#endif

using namespace vlr;
using pipelinetest::CountingObserver;
using pipelinetest::PipelineTest;
using pipelinetest::wavOf;
using testsupport::readFile;

class SpillTest : public PipelineTest {
protected:
    // Track 1 is more than twice what the pool of two workers holds.
    void SetUp() override
    {
        using discgen::Kind;
        disc = discgen::writeImage(
            dir.file("long"), "long", { { Kind::Audio, 6000 }, { Kind::Audio, 1500 }, { Kind::Audio, 300 } });
        mapDisc();
        ASSERT_GT(6000u, 2 * poolSectors);
    }

    // Holds track 1's worker at its first report (before it takes a block) until `released` is true
    // for the observer, or a minute has passed; tells whether it was released.
    void holdTrackOne(
        DiscRipRequest& r, CountingObserver& observer, std::function<bool()> released, bool& wasReleased)
    {
        r.observer = &observer;
        r.progress = [&observer, released, &wasReleased, held = false](const RipProgress& p) mutable {
            if (held || p.track != 1)
                return true;
            held = true;
            std::unique_lock lock(observer.mutex);
            wasReleased = observer.changed.wait_for(lock, std::chrono::seconds(60), released);
            return true;
        };
    }

    void expectEveryTrackWhole()
    {
        for (uint32_t t : { 1u, 2u, 3u }) {
            SCOPED_TRACE(t);
            EXPECT_EQ(wavOf(riptest::trackBytes(disc, static_cast<int>(t))), readFile(out(t, ".wav")));
        }
    }

    const size_t pool = DiscRipJob::poolBlocks(2);
    const uint64_t poolSectors = pool * DiscRipJob::kBlockSectors;
};

TEST_F(SpillTest, ASlowFirstTrackNoLongerKeepsTheSecondWorkerIdle)
{
    testsupport::ScopedTempDir tmp;
    DiscRipResult result;
    CountingObserver observer;
    bool reached = false;
    {
        testsupport::ScopedEnv tmpdir(kTempFolder, tmp.path().string());
        DiscRipRequest r = request(OutputFormat::Wav, 2, { 1, 2, 3 });
        // The reader reaches track 2 while track 1's worker has not encoded a sample of it.
        holdTrackOne(
            r, observer, [&] { return observer.begun.size() >= 2; }, reached);
        result = DiscRipJob(r).run();
    }
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    EXPECT_TRUE(reached);
    // All of track 1 beyond the pool went through the file, and nothing of the file stays on disk.
    EXPECT_GE(result.spilledBytes, (6000 - poolSectors) * 2352);
    EXPECT_LE(result.spilledBytes, (6000u + 1500u) * 2352);
    EXPECT_EQ("", result.spillError);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    // The reader still goes in disc order and hands every sector over once.
    EXPECT_EQ((std::vector<uint32_t> { 1, 2, 3 }), observer.begun);
    EXPECT_EQ(7800u * 2352, observer.bytes);
    expectEveryTrackWhole();
}

TEST_F(SpillTest, ASpillFileThatCannotBeMadeOnlyBringsBackTheWait)
{
    testsupport::ScopedTempDir tmp;
    testsupport::writeFile(tmp.file("plain"), "x");
    struct Case {
        const char* name;
        std::string folder;
    };
    std::vector<Case> cases = {
        { "missing folder", tmp.file("missing") },
        { "a file", tmp.file("plain") },
    };
#ifndef _WIN32
    std::filesystem::create_directory(tmp.path() / "locked");
    ::chmod((tmp.path() / "locked").c_str(), 0500);
    if (::geteuid() != 0) // permissions do not stop root
        cases.push_back({ "read-only folder", tmp.file("locked") });
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscRipResult result;
        CountingObserver observer;
        bool spilled = false;
        size_t seenLater = 0;
        {
            testsupport::ScopedEnv tmpdir(kTempFolder, c.folder);
            DiscRipRequest r = request(OutputFormat::Wav, 2, { 1, 2, 3 });
            r.overwrite = true;
            // A block read beyond the pool can only be one the reader meant to spill.
            holdTrackOne(
                r, observer, [&] { return observer.blocks > pool; }, spilled);
            auto hold = r.progress;
            r.progress = [&, hold](const RipProgress& p) mutable {
                const bool first = !spilled && p.track == 1;
                hold(p);
                if (first && spilled) { // after the failure the reader waits for the pool again
                    std::unique_lock lock(observer.mutex);
                    observer.changed.wait_for(
                        lock, std::chrono::milliseconds(300), [&] { return observer.blocks > pool + 1; });
                    seenLater = observer.blocks;
                }
                return true;
            };
            result = DiscRipJob(r).run();
        }
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        EXPECT_TRUE(spilled);
        EXPECT_EQ(pool + 1, seenLater);
        EXPECT_EQ(0u, result.spilledBytes);
        EXPECT_NE(std::string::npos, result.spillError.find("temporary")) << result.spillError;
        EXPECT_EQ(7800u * 2352, observer.bytes);
        expectEveryTrackWhole();
    }
#ifndef _WIN32
    ::chmod((tmp.path() / "locked").c_str(), 0700);
#endif
}

} // namespace
