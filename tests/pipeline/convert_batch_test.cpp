// The batch converter: FLAC in, every format out on several workers, tags carried over, a bad file
// failing alone.
#include "audio_files.h"
#include "pipeline/convert_batch.h"
#include "pipeline_fixture.h"
#include "tags/tag_writer.h"

#include <filesystem>

namespace {

using namespace vlr;
using pipelinetest::PipelineTest;
using testsupport::readFile;

TEST_F(PipelineTest, BatchConvertsFlacToEveryFormatAndCarriesTheTags)
{
    VELLORA_LINUX_ONLY(
        "the Windows libsndfile is built without FLAC; the reference decode runs the flac program");
    // Sources: FLAC files of the disc, each with a title.
    DiscRipRequest rip = request(OutputFormat::Flac, 2, { 1, 3, 4 });
    // Tags each ripped file with "Song N" as it completes, so that each converted file can be
    // checked for the same title.
    rip.fileComplete = [](const TrackOutcome& t, const std::optional<Loudness>&, std::string& error) {
        TagSet tags;
        tags.title = "Song " + std::to_string(t.track);
        return writeTags(t.path, tags, {}, error);
    };
    // The sources must all exist before any conversion starts.
    ASSERT_EQ(RunStatus::Done, DiscRipJob(rip).run().status);

    for (OutputFormat format :
        { OutputFormat::Wav, OutputFormat::Mp3Vbr, OutputFormat::Flac, OutputFormat::WavPack }) {
        SCOPED_TRACE(static_cast<int>(format));
        // Each format gets its own folder, named "to" plus the enum's number, so outputs of
        // different formats never share a path.
        const std::filesystem::path folder = dir.path() / ("to" + std::to_string(static_cast<int>(format)));
        std::filesystem::create_directories(folder);
        ConvertBatchRequest r;
        r.encode.format = format;
        r.encode.flacLevel = 8;
        r.jobs = 2;
        // Tracks 1, 3 and 4 only. Outcomes come back in item order, which the index-to-track
        // mapping below relies on.
        for (uint32_t t : { 1u, 3u, 4u })
            r.items.push_back(
                { out(t, ".flac"), folder / ("t" + std::to_string(t) + fileExtension(format)) });
        const std::vector<ConvertItemOutcome> outcomes = ConvertBatch(r).run();
        ASSERT_EQ(3u, outcomes.size());
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ItemStatus::Done, outcomes[i].status) << outcomes[i].error;
            // Maps outcome index 0, 1 and 2 back to tracks 1, 3 and 4.
            const int track = i == 0 ? 1 : i == 1 ? 3 : 4;
            const std::vector<uint8_t> pcm = riptest::trackBytes(disc, track);
            const std::string path = r.items[i].destination.string();
            if (format == OutputFormat::Mp3Vbr) {
                // CD audio is 16-bit stereo, 4 bytes a frame, so the decoded MP3 must have exactly
                // as many frames as the disc track.
                EXPECT_EQ(static_cast<int64_t>(pcm.size() / 4), convert_test::decodeMp3(path).frames());
            } else if (format == OutputFormat::Wav) {
                std::vector<uint8_t> bytes = readFile(path);
                // 44 is the size of a plain WAV header, so the PCM must start at byte 44.
                ASSERT_GE(bytes.size(), 44 + pcm.size());
                // The audio is the disc's, bit for bit; the tags follow it.
                EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), bytes.begin() + 44));
            } else if (format == OutputFormat::WavPack) {
                const std::string raw = dir.file("x.raw");
                // Unpacks to raw PCM in the temp folder so it can be compared byte for byte with
                // the disc track.
                ASSERT_EQ(0, testsupport::run("wvunpack -q -y -r '" + path + "' -o '" + raw + "'"));
                EXPECT_EQ(pcm, readFile(raw));
            } else {
                const std::string raw = dir.file("x.raw");
                // Decodes to raw little-endian signed samples, the layout of the disc's PCM, for a
                // byte-for-byte comparison.
                ASSERT_EQ(0,
                    testsupport::run(
                        "flac --silent -d -f --force-raw-format --endian=little --sign=signed -o '" + raw
                        + "' '" + path + "'"));
                EXPECT_EQ(pcm, readFile(raw));
            }
            TagSet tags;
            std::string error;
            // The title written on the FLAC source must be readable from every output format.
            ASSERT_TRUE(readTags(path, tags, error)) << error;
            EXPECT_EQ("Song " + std::to_string(track), tags.title);
        }
    }
}

TEST_F(PipelineTest, BatchGoesOnAfterABadFileAndLeavesNothingOfIt)
{
    testsupport::writeFile(dir.file("bad.flac"), "not audio at all");
    riptest::writeWav(dir.file("good.wav"), riptest::trackBytes(disc, 1));
    testsupport::writeFile(dir.file("taken.mp3"), "mine");
    ConvertBatchRequest r;
    r.encode.format = OutputFormat::Mp3Cbr;
    r.jobs = 2;
    // The items are: an unreadable source, a good one, a good one whose destination already
    // exists, and a missing source. Only the second may succeed.
    r.items = { { dir.file("bad.flac"), dir.file("bad.mp3") }, { dir.file("good.wav"), dir.file("good.mp3") },
        { dir.file("good.wav"), dir.file("taken.mp3") },
        { dir.file("missing.wav"), dir.file("missing.mp3") } };
    const std::vector<ConvertItemOutcome> outcomes = ConvertBatch(r).run();
    EXPECT_EQ(ItemStatus::Failed, outcomes[0].status);
    EXPECT_NE(std::string::npos, outcomes[0].error.find("bad.flac")) << outcomes[0].error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.mp3")));
    EXPECT_EQ(ItemStatus::Done, outcomes[1].status) << outcomes[1].error;
    // An existing destination fails the item, and the file already there keeps its bytes.
    EXPECT_EQ(ItemStatus::Failed, outcomes[2].status);
    EXPECT_EQ((std::vector<uint8_t> { 'm', 'i', 'n', 'e' }), readFile(dir.file("taken.mp3")));
    EXPECT_EQ(ItemStatus::Failed, outcomes[3].status);
    // A failed item leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.mp3")));
}

} // namespace
