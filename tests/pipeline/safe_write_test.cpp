// Nothing lost, nothing falsely done: a rip, conversion or tag rewrite that fails (a full disk, also while
// the tags move the audio), is stopped or is killed leaves the earlier file byte for byte; two rips of one
// name do not mix; a killed rip's part never has the track's name.
#include "common/output_file.h"
#include "pipeline/convert_batch.h"
#include "pipeline_fixture.h"
#include "rip/track_rip.h"
#include "tags/tag_writer.h"

#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace {

using namespace vlr;
using pipelinetest::PipelineTest;
using testsupport::readFile;
namespace fs = std::filesystem;

// Tags with a 1 MB front cover: saving them moves the audio of an MP3 or FLAC by a megabyte.
TagSet bigTags(uint32_t track)
{
    TagSet tags;
    tags.title = "Song " + std::to_string(track);
    tags.cover.assign(1 << 20, 0x5A);
    const uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF, 0xE0 };
    std::copy(std::begin(jpeg), std::end(jpeg), tags.cover.begin());
    tags.coverMime = "image/jpeg";
    return tags;
}

std::vector<std::string> partialsIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (vlr::isPartialName(entry.path()))
            names.push_back(entry.path().string());
    return names;
}

class SafeWrites : public PipelineTest {
protected:
    // A good earlier rip of track 3 at its name: what every failure below must leave as it is.
    std::vector<uint8_t> ripEarlier(OutputFormat format)
    {
        DiscRipRequest r = request(format, 1, { 3 });
        r.overwrite = true;
        EXPECT_EQ(RunStatus::Done, DiscRipJob(r).run().status);
        return readFile(out(3, fileExtension(format)));
    }
};

TEST_F(SafeWrites, TagsThatDoNotFitOnTheDiskFailTheTrackAndKeepTheEarlierFile)
{
    VELLORA_LINUX_ONLY("a file size limit (setrlimit) stands in for a full disk");
    for (OutputFormat format : { OutputFormat::Mp3Cbr, OutputFormat::Flac }) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::vector<uint8_t> earlier = ripEarlier(format);
        // The audio fits; the tags with the cover do not.
        DiscRipRequest r = request(format, 1, { 3 });
        r.overwrite = true;
        r.fileComplete = [](const TrackOutcome& t, const std::optional<Loudness>&, std::string& error) {
            return writeTags(t.path, bigTags(t.track), {}, error);
        };
        DiscRipResult result;
        {
            testsupport::FileSizeLimit limit(earlier.size() + 256 * 1024);
            result = DiscRipJob(r).run();
        }
        EXPECT_EQ(RunStatus::Failed, result.status) << "never done with a damaged file";
        EXPECT_EQ(TrackStatus::Failed, result.tracks[0].status);
        EXPECT_NE(std::string::npos, result.error.find("tags could not be written")) << result.error;
        EXPECT_TRUE(earlier == readFile(out(3, fileExtension(format))));
        EXPECT_TRUE(partialsIn(dir.path()).empty());
    }
}

TEST_F(SafeWrites, ATagRewriteThatDoesNotFitLeavesTheFileAsItWas)
{
    VELLORA_LINUX_ONLY("a file size limit (setrlimit) stands in for a full disk");
    for (OutputFormat format : { OutputFormat::Mp3Cbr, OutputFormat::Flac, OutputFormat::Wav }) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::vector<uint8_t> earlier = ripEarlier(format);
        const std::string path = out(3, fileExtension(format));
        std::string error;
        bool written = true;
        {
            testsupport::FileSizeLimit limit(earlier.size() + 256 * 1024);
            written = writeTags(path, bigTags(3), {}, error);
        }
        EXPECT_FALSE(written);
        EXPECT_NE(std::string::npos, error.find(path)) << error;
        EXPECT_TRUE(earlier == readFile(path));
        EXPECT_TRUE(partialsIn(dir.path()).empty());
        // With room, the same rewrite goes through, and the audio is still there.
        ASSERT_TRUE(writeTags(path, bigTags(3), {}, error)) << error;
        TagSet tags;
        ASSERT_TRUE(readTags(path, tags, error)) << error;
        EXPECT_EQ("Song 3", tags.title);
        EXPECT_EQ(bigTags(3).cover, tags.cover);
    }
}

TEST_F(SafeWrites, AConversionWhoseTagsDoNotFitKeepsTheEarlierFile)
{
    VELLORA_LINUX_ONLY("a file size limit (setrlimit) stands in for a full disk");
    // The source: a FLAC rip carrying the cover; the destination: an earlier MP3 of it.
    ripEarlier(OutputFormat::Flac);
    std::string error;
    ASSERT_TRUE(writeTags(out(3, ".flac"), bigTags(3), {}, error)) << error;
    const std::vector<uint8_t> earlier = ripEarlier(OutputFormat::Mp3Cbr);
    ConvertBatchRequest r;
    r.encode.format = OutputFormat::Mp3Cbr;
    r.overwrite = true;
    r.jobs = 1;
    r.items.push_back({ out(3, ".flac"), out(3, ".mp3") });
    std::vector<ConvertItemOutcome> outcomes;
    {
        testsupport::FileSizeLimit limit(earlier.size() + 256 * 1024); // the source is only read
        outcomes = ConvertBatch(r).run();
    }
    EXPECT_EQ(ItemStatus::Failed, outcomes[0].status);
    EXPECT_NE(std::string::npos, outcomes[0].error.find("tags")) << outcomes[0].error;
    EXPECT_TRUE(earlier == readFile(out(3, ".mp3")));
    EXPECT_TRUE(partialsIn(dir.path()).empty());
}

TEST_F(SafeWrites, AFailedOrStoppedRipKeepsTheEarlierFile)
{
    struct Case {
        const char* what;
        bool wholeDisc; // the pipeline, else the one-track rip of the C API
        bool stop; // stopped at half the track, else a full disk
    };
    const Case cases[]
        = { { "whole-disc rip stopped", true, true }, { "whole-disc rip, disk full", true, false },
              { "track rip stopped", false, true }, { "track rip, disk full", false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (!c.stop)
            continue; // no file size limit there
#endif
        const std::vector<uint8_t> earlier = ripEarlier(OutputFormat::Wav);
        std::optional<testsupport::FileSizeLimit> limit;
        if (!c.stop)
            limit.emplace(100 * 1024);
        if (c.wholeDisc) {
            DiscRipRequest r = request(OutputFormat::Wav, 1, { 3 });
            r.overwrite = true;
            r.progress = [&](const RipProgress& p) { return !c.stop || p.trackPercent < 50; };
            const DiscRipResult result = DiscRipJob(r).run();
            EXPECT_EQ(c.stop ? RunStatus::Cancelled : RunStatus::Failed, result.status);
        } else {
            TrackRipRequest r;
            r.drive = 'D';
            r.track = 3;
            r.path = out(3, ".wav");
            r.overwrite = true;
            r.progress = [&](uint32_t percent) { return !c.stop || percent < 50; };
            EXPECT_EQ(c.stop ? RipStatus::Cancelled : RipStatus::Failed, ripTrack(r).status);
        }
        limit.reset();
        EXPECT_TRUE(earlier == readFile(out(3, ".wav")));
        EXPECT_TRUE(partialsIn(dir.path()).empty());
    }
}

TEST_F(SafeWrites, ASecondRipOfTheSameFilesIsRefusedWhileTheFirstWrites)
{
    // Rip A holds in the middle of track 3; rip B of the same files meanwhile. Then A goes on.
    std::mutex mutex;
    std::condition_variable changed;
    bool aHolds = false, bDone = false;
    DiscRipRequest a = request(OutputFormat::Flac, 1, { 1, 3 });
    a.overwrite = true;
    a.progress = [&](const RipProgress& p) {
        if (p.track == 3 && p.trackPercent >= 50) {
            std::unique_lock lock(mutex);
            aHolds = true;
            changed.notify_all();
            changed.wait(lock, [&] { return bDone; });
        }
        return true;
    };
    DiscRipResult first;
    std::thread ripA([&] { first = DiscRipJob(a).run(); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return aHolds; });
    }
    const DiscRipResult second = DiscRipJob(request(OutputFormat::Flac, 1, { 1, 3 })).run();
    DiscRipRequest b = request(OutputFormat::Flac, 1, { 1, 3 });
    b.overwrite = true;
    const DiscRipResult secondWithOverwrite = DiscRipJob(b).run();
    {
        std::lock_guard lock(mutex);
        bDone = true;
        changed.notify_all();
    }
    ripA.join();
    ASSERT_EQ(RunStatus::Done, first.status) << first.error;
    EXPECT_EQ(RunStatus::Failed, secondWithOverwrite.status);
    EXPECT_EQ(TrackStatus::Done, secondWithOverwrite.tracks[0].status)
        << "track 1 was A's already: replaced whole";
    EXPECT_EQ(TrackStatus::Failed, secondWithOverwrite.tracks[1].status);
    EXPECT_NE(std::string::npos, secondWithOverwrite.error.find("is being written by another rip"))
        << secondWithOverwrite.error;
    EXPECT_EQ(RunStatus::Failed, second.status) << "without overwrite: track 1 exists";
    // Each file is one whole rip: the same bytes a rip alone makes.
    const std::vector<uint8_t> one = readFile(out(1, ".flac")), three = readFile(out(3, ".flac"));
    DiscRipRequest alone = request(OutputFormat::Flac, 1, { 1, 3 });
    alone.overwrite = true;
    ASSERT_EQ(RunStatus::Done, DiscRipJob(alone).run().status);
    EXPECT_TRUE(one == readFile(out(1, ".flac")));
    EXPECT_TRUE(three == readFile(out(3, ".flac")));
    EXPECT_TRUE(partialsIn(dir.path()).empty());
}

#ifndef _WIN32
TEST_F(SafeWrites, ARipKilledMidTrackLeavesItsPartNotUnderTheTrackName)
{
    const std::vector<uint8_t> earlier = ripEarlier(OutputFormat::Mp3Cbr);
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DiscRipRequest r = request(OutputFormat::Mp3Cbr, 1, { 3 });
        r.overwrite = true;
        r.progress = [&](const RipProgress& p) {
            if (p.trackPercent >= 50) {
                [[maybe_unused]] auto n = ::write(ready[1], "k", 1);
                ::pause(); // killed here
            }
            return true;
        };
        DiscRipJob(r).run();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(1, ::read(ready[0], &byte, 1));
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(earlier == readFile(out(3, ".mp3")));
    ASSERT_EQ(1u, partialsIn(dir.path()).size()) << "the killed rip's part, under its partial name";
    // Without --overwrite the next rip still stops at the earlier file, clearing nothing else...
    DiscRipResult again = DiscRipJob(request(OutputFormat::Mp3Cbr, 1, { 3 })).run();
    EXPECT_EQ(RunStatus::Failed, again.status);
    EXPECT_EQ(1u, partialsIn(dir.path()).size());
    // ...and with it, it removes the dead rip's part and puts a whole file in its place.
    DiscRipRequest r = request(OutputFormat::Mp3Cbr, 1, { 3 });
    r.overwrite = true;
    ASSERT_EQ(RunStatus::Done, DiscRipJob(r).run().status);
    EXPECT_TRUE(earlier == readFile(out(3, ".mp3"))) << "the same disc: the same bytes";
    EXPECT_TRUE(partialsIn(dir.path()).empty());
}
#endif

} // namespace
