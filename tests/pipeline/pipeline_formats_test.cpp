// What the pipeline's encoders write: FLAC that decodes to the disc's bytes with the flac program's seek
// table, WavPack that decodes to them too, MP3 identical to the lame program's, VBR and Ogg that decode to
// the exact sample count, ReplayGain that agrees with loudgain.
#include "audio_files.h"
#include "pipeline_fixture.h"
#include "tags/tag_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

namespace {

using namespace vlr;
using pipelinetest::PipelineTest;
using testsupport::readFile;
using testsupport::run;
namespace fs = std::filesystem;

// Encodes tracks 1, 2 and 4 at FLAC levels 0, 5 and 8, then has the flac program decode each file
// back to raw PCM; every level must give the disc's bytes exactly.
TEST_F(PipelineTest, FlacDecodesToTheDiscsBytesAtEveryLevel)
{
    VELLORA_LINUX_ONLY("the reference decode runs the flac program");
    for (int level : { 0, 5, 8 }) {
        SCOPED_TRACE(level);
        DiscRipRequest r = request(OutputFormat::Flac, 2, { 1, 2, 4 });
        r.encode.flacLevel = level;
        // Each level writes to the same paths as the pass before it. Without overwrite, the second
        // pass would fail on the files the first one left.
        r.overwrite = true;
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        for (uint32_t t : { 1u, 2u, 4u }) {
            SCOPED_TRACE(t);
            const std::string raw = dir.file("t.raw");
            // Raw little-endian signed output has no header, so the decoded file compares
            // directly, byte for byte, with the disc's 16-bit stereo bytes.
            ASSERT_EQ(0,
                run("flac --silent -d -f --force-raw-format --endian=little --sign=signed -o '" + raw + "' '"
                    + out(t, ".flac") + "'"));
            EXPECT_EQ(riptest::trackBytes(disc, static_cast<int>(t)), readFile(raw));
        }
    }
}

// Players seek in a FLAC file by its seek table: the same points the flac program writes by default (one
// every 10 seconds, filled in with the frames' places), for a track shorter than 10 s and a longer one.
TEST_F(PipelineTest, FlacHasTheSeekTableTheFlacProgramWrites)
{
    VELLORA_LINUX_ONLY("the reference comes from the flac program");
    DiscRipRequest r = request(OutputFormat::Flac, 2, { 1, 4 });
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    // metaflac's lines of the points alone: the blocks around them differ (the flac program adds a comment).
    auto points = [&](const std::string& file) {
        const std::string listing = dir.file("points.txt");
        // The grep keeps only the seek point lines, one per line, so counting newlines counts the
        // points.
        EXPECT_EQ(0,
            run("metaflac --list --block-type=SEEKTABLE '" + file + "' | grep 'point ' > '" + listing + "'"));
        return testsupport::readText(listing);
    };
    for (uint32_t t : { 1u, 4u }) {
        SCOPED_TRACE(t);
        const std::string wav = dir.file("ref.wav"), flac = dir.file("ref.flac");
        // The reference is the same track's PCM wrapped in WAV and encoded by flac with its
        // default settings.
        riptest::writeWav(wav, riptest::trackBytes(disc, static_cast<int>(t)));
        ASSERT_EQ(0, run("flac --silent -f -o '" + flac + "' '" + wav + "'"));
        const std::string expected = points(flac);
        // Track 4 must carry two points and track 1 one, so both a single-point and a multi-point
        // table are compared.
        EXPECT_EQ(t == 4 ? 2 : 1, std::count(expected.begin(), expected.end(), '\n')) << expected;
        EXPECT_EQ(expected, points(out(t, ".flac")));
    }
}

// WavPack as the wavpack tools decode it: the disc's bytes at every level, also once the rip has tagged
// each file (as the command line does) and the tags read back.
TEST_F(PipelineTest, WavPackDecodesToTheDiscsBytesAtEveryLevelAndOnceTagged)
{
    VELLORA_LINUX_ONLY("the reference decode runs the wvunpack program");
    // Levels 0 to 3 are each encoded and decoded; overwrite lets every pass reuse the previous
    // pass's paths.
    for (int level : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(level);
        DiscRipRequest r = request(OutputFormat::WavPack, 2, { 1, 2, 4 });
        r.encode.wavpackLevel = level;
        r.overwrite = true;
        // The hook runs once per finished file and writes a title and numbering into it, so the
        // decode below also checks that tagging left the audio intact.
        r.fileComplete = [](const TrackOutcome& t, const std::optional<Loudness>&, std::string& error) {
            TagSet tags;
            tags.title = "Song " + std::to_string(t.track);
            tags.trackNumber = static_cast<int>(t.track);
            tags.trackTotal = 4;
            return writeTags(t.path, tags, {}, error);
        };
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        for (uint32_t t : { 1u, 2u, 4u }) {
            SCOPED_TRACE(t);
            const std::string raw = dir.file("t.raw");
            // With -r, wvunpack writes raw PCM without a header, comparable byte for byte with the
            // disc.
            ASSERT_EQ(0, run("wvunpack -q -y -r '" + out(t, ".wv") + "' -o '" + raw + "'"));
            EXPECT_EQ(riptest::trackBytes(disc, static_cast<int>(t)), readFile(raw));
            TagSet tags;
            std::string error;
            ASSERT_TRUE(readTags(out(t, ".wv"), tags, error)) << error;
            EXPECT_EQ("Song " + std::to_string(t), tags.title);
            EXPECT_EQ(static_cast<int>(t), tags.trackNumber);
            EXPECT_EQ(4, tags.trackTotal);
        }
    }
}

// Several formats from one read: the reader hands each sector over once, every track is written in every
// format (each file decoding to the disc's bytes), and the hooks see every file, also when the files wait
// for the album's ReplayGain.
TEST_F(PipelineTest, SeveralFormatsComeFromOneRead)
{
    VELLORA_LINUX_ONLY("the reference decodes run the flac and wvunpack programs");
    // Runs once without and once with ReplayGain; with it, the files' hooks must wait for the
    // album's value before they run.
    for (const bool replayGain : { false, true }) {
        SCOPED_TRACE(replayGain);
        DiscRipRequest r = request(OutputFormat::Flac, 2, { 1, 2, 4 });
        EncodeSettings wavpack, wav;
        wavpack.format = OutputFormat::WavPack;
        wav.format = OutputFormat::Wav;
        // FLAC is the main format and WavPack and WAV are added, so each track must appear as
        // .flac, .wv and .wav.
        r.alsoEncode = { wavpack, wav };
        r.overwrite = true;
        r.replayGain = r.replayGainTags = replayGain;
        pipelinetest::CountingObserver observer;
        r.observer = &observer;
        std::mutex mutex;
        std::vector<std::string> hooked;
        // Hooks may run on several workers at once, hence the mutex around the shared list of
        // extensions.
        r.fileComplete = [&](const TrackOutcome& t, const std::optional<Loudness>&, std::string& error) {
            {
                std::lock_guard lock(mutex);
                hooked.push_back(fs::path(t.path).extension().string());
            }
            TagSet tags;
            tags.title = "Song " + std::to_string(t.track);
            return writeTags(t.path, tags, {}, error);
        };
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        uint64_t discBytes = 0;
        for (uint32_t t : { 1u, 2u, 4u }) {
            SCOPED_TRACE(t);
            const std::vector<uint8_t> pcm = riptest::trackBytes(disc, static_cast<int>(t));
            // Sums the bytes of the three ripped tracks to compare with what the observer saw
            // read; equality means one read fed all three formats rather than one read per format.
            discBytes += pcm.size();
            const std::string raw = dir.file("t.raw");
            ASSERT_EQ(0,
                run("flac --silent -d -f --force-raw-format --endian=little --sign=signed -o '" + raw + "' '"
                    + out(t, ".flac") + "'"));
            EXPECT_EQ(pcm, readFile(raw));
            ASSERT_EQ(0, run("wvunpack -q -y -r '" + out(t, ".wv") + "' -o '" + raw + "'"));
            EXPECT_EQ(pcm, readFile(raw));
            for (const char* extension : { ".flac", ".wv", ".wav" }) {
                TagSet tags;
                std::string error;
                ASSERT_TRUE(readTags(out(t, extension), tags, error)) << error;
                EXPECT_EQ("Song " + std::to_string(t), tags.title) << extension;
                // A track gain tag is present exactly when ReplayGain tags were asked for.
                EXPECT_EQ(replayGain, tags.trackGain.has_value()) << extension;
            }
        }
        EXPECT_EQ(discBytes, observer.bytes) << "every sector was read once";
        // Hook order across workers is not fixed, so the list is sorted first: three tracks times
        // three extensions gives nine entries.
        std::sort(hooked.begin(), hooked.end());
        EXPECT_EQ(std::vector<std::string>(
                      { ".flac", ".flac", ".flac", ".wav", ".wav", ".wav", ".wv", ".wv", ".wv" }),
            hooked);
    }
}

// What several formats cannot do: two of one extension, further formats without files; a file of another
// format that may not be replaced fails its track and leaves no file of it in any format.
TEST_F(PipelineTest, SeveralFormatsRefuseWhatTheyCannotWrite)
{
    EncodeSettings flac, none;
    flac.format = OutputFormat::Flac;
    none.format = OutputFormat::None;
    // Each case is a main format plus further formats that the job must refuse before writing
    // anything, with the exact error it must give.
    struct Case {
        OutputFormat format;
        std::vector<EncodeSettings> also;
        const char* error;
    } const cases[] = {
        { OutputFormat::Flac, { flac }, "two of the formats would write .flac files" },
        { OutputFormat::Wav, { flac, flac }, "two of the formats would write .flac files" },
        { OutputFormat::None, { flac }, "no further formats where no file is written" },
        { OutputFormat::Wav, { none }, "a further format must write files" },
    };
    // No case may leave a .flac for track 1, whichever format would have written it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        DiscRipRequest r = request(c.format, 2, { 1 });
        r.alsoEncode = c.also;
        const DiscRipResult result = DiscRipJob(r).run();
        EXPECT_EQ(RunStatus::Failed, result.status);
        EXPECT_EQ(c.error, result.error);
        EXPECT_FALSE(fs::exists(out(1, ".flac")));
    }

    // A pre-existing .flac for track 4, without overwrite, blocks that track's further FLAC
    // format.
    testsupport::writeFile(out(4, ".flac"), "an earlier file");
    // One worker, WAV as the main format and FLAC as the further one; track 1 is ripped before the
    // blocked track 4.
    DiscRipRequest r = request(OutputFormat::Wav, 1, { 1, 4 });
    r.alsoEncode = { flac };
    const DiscRipResult result = DiscRipJob(r).run();
    EXPECT_EQ(RunStatus::Failed, result.status);
    EXPECT_NE(std::string::npos, result.error.find(out(4, ".flac"))) << result.error;
    // tracks[1] is track 4, the second of the tracks asked for.
    EXPECT_EQ(TrackStatus::Failed, result.tracks[1].status);
    EXPECT_FALSE(fs::exists(out(4, ".wav"))) << "the track failed in every format";
    // The earlier file's content is left exactly as it was written.
    EXPECT_EQ(
        std::vector<uint8_t>({ 'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'f', 'i', 'l', 'e' }),
        readFile(out(4, ".flac")));
    EXPECT_TRUE(fs::exists(out(1, ".wav")) && fs::exists(out(1, ".flac"))) << "the track before it is whole";
}

// Encodes tracks 1 and 3 as 192 kbit/s CBR MP3; each file must equal, byte for byte, what lame
// writes from the same PCM with the flags below.
TEST_F(PipelineTest, CbrMp3IsWhatTheLameProgramWrites)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    DiscRipRequest r = request(OutputFormat::Mp3Cbr, 2, { 1, 3 });
    r.encode.bitRate = 192;
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    for (uint32_t t : { 1u, 3u }) {
        SCOPED_TRACE(t);
        const std::string wav = dir.file("ref.wav"), mp3 = dir.file("ref.mp3");
        riptest::writeWav(wav, riptest::trackBytes(disc, static_cast<int>(t)));
        // Any difference between these flags and the pipeline's CBR settings would change the
        // bytes and fail the comparison.
        ASSERT_EQ(0, run("lame --silent -b 192 -m j -q 2 --noreplaygain '" + wav + "' '" + mp3 + "'"));
        EXPECT_EQ(readFile(mp3), readFile(out(t, ".mp3")));
    }
}

// For presets 0, 2 and 9, every track must decode to exactly its own frame count, and track 4 must
// match lame's own output for that preset.
TEST_F(PipelineTest, VbrMp3IsGaplessAndFollowsThePreset)
{
    VELLORA_LINUX_ONLY("the reference comes from the lame program");
    for (int preset : { 0, 2, 9 }) {
        SCOPED_TRACE(preset);
        DiscRipRequest r = request(OutputFormat::Mp3Vbr, 2, { 1, 2, 4 });
        r.encode.vbrQuality = preset;
        r.overwrite = true;
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        for (uint32_t t : { 1u, 2u, 4u }) {
            SCOPED_TRACE(t);
            const convert_test::Decoded decoded = convert_test::decodeMp3(out(t, ".mp3"));
            ASSERT_TRUE(decoded.ok);
            // The low presets resample (V9 to 22050 Hz); the count holds at the stream's own rate.
            const int64_t discFrames
                = static_cast<int64_t>(riptest::trackBytes(disc, static_cast<int>(t)).size() / 4);
            // Example: a 441000-frame track decoded at 22050 Hz must give 441000 * 22050 / 44100 =
            // 220500 frames; at 44100 Hz the count is unchanged.
            EXPECT_EQ(discFrames * decoded.rate / 44100, decoded.frames());
        }
        // Only track 4 is compared with lame, once per preset.
        const std::string wav = dir.file("ref.wav"), mp3 = dir.file("ref.mp3");
        riptest::writeWav(wav, riptest::trackBytes(disc, 4));
        ASSERT_EQ(0,
            run("lame --silent -V " + std::to_string(preset) + " -q 2 --noreplaygain '" + wav + "' '" + mp3
                + "'"));
        EXPECT_EQ(readFile(mp3), readFile(out(4, ".mp3")));
    }
}

// Signal-to-noise ratio of a lossy decode against the disc's 16-bit stereo bytes, in dB, with the decode
// moved by `shift` frames (the first 10000 frames are enough to place it).
double snrDb(const std::vector<uint8_t>& disc, const std::vector<uint8_t>& decoded, int shift)
{
    // Reads the little-endian 16-bit sample at byte i: the first byte is the low one.
    const auto sample
        = [](const std::vector<uint8_t>& b, size_t i) { return static_cast<int16_t>(b[i] | b[i + 1] << 8); };
    double signal = 0, noise = 0;
    // Walks one sample (2 bytes) at a time from frame 100 to frame 10000, stopping earlier if the
    // disc bytes end; the first 100 frames are not counted.
    for (size_t i = 4 * 100; i < 4 * 10000 && i + 1 < disc.size(); i += 2) {
        // A shift of s frames moves the decode position by 4 * s bytes; for example, shift -1
        // pairs disc byte 400 with decoded byte 396.
        const long at = static_cast<long>(i) + 4L * shift;
        // Samples whose shifted position falls outside the decode are skipped, so shifts near the
        // ends compare fewer samples.
        if (at < 0 || static_cast<size_t>(at) + 1 >= decoded.size())
            continue;
        const double a = sample(disc, i), b = sample(decoded, static_cast<size_t>(at));
        signal += a * a;
        noise += (a - b) * (a - b);
    }
    // Identical samples give zero noise, and the function returns 200 dB rather than dividing by
    // zero.
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

// The shift (in frames, within ±64) at which the decode matches the disc best.
int bestShift(const std::vector<uint8_t>& disc, const std::vector<uint8_t>& decoded)
{
    // -65 lies outside the searched range and is returned only if no shift scores above -1e9 dB.
    int best = -65;
    double bestSnr = -1e9;
    for (int shift = -64; shift <= 64; ++shift)
        if (const double snr = snrDb(disc, decoded, shift); snr > bestSnr) {
            bestSnr = snr;
            best = shift;
        }
    return best;
}

// Ogg Opus and Ogg Vorbis as their own tools decode them: the track's exact length (Opus's pre-skip and
// end trimming, Vorbis's last granule), the audio in place, and still so once tagged.
TEST_F(PipelineTest, OggFilesAreGaplessAndStayWholeWhenTagged)
{
    VELLORA_LINUX_ONLY("the reference decoders are opusdec, oggdec and sox");
    // Each case gives the format, its extension and a decoder command that must leave a WAV, which
    // sox then turns into raw PCM.
    struct Case {
        OutputFormat format;
        const char* extension;
        const char* decoder; // file -> dec.wav
    } const cases[] = {
        { OutputFormat::Opus, ".opus", "opusdec --quiet --rate 44100" },
        { OutputFormat::Vorbis, ".ogg", "oggdec --quiet -o" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const DiscRipResult result = DiscRipJob(request(c.format, 2, { 1, 2, 4 })).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        for (uint32_t t : { 1u, 2u, 4u }) {
            SCOPED_TRACE(t);
            TagSet tags;
            tags.title = "Song " + std::to_string(t);
            tags.trackNumber = static_cast<int>(t);
            std::string error;
            // Tags are written after the rip, directly on the finished file, and read back before
            // the decode, so the decode checks the tagged file.
            ASSERT_TRUE(writeTags(out(t, c.extension), tags, {}, error)) << error;
            TagSet read;
            ASSERT_TRUE(readTags(out(t, c.extension), read, error)) << error;
            EXPECT_EQ(tags.title, read.title);
            const std::string wav = dir.file("dec.wav"), raw = dir.file("dec.raw");
            // oggdec takes -o and the output before the input, while the other decoder takes input
            // then output, so the command is built in two shapes.
            const std::string decode = std::string(c.decoder) == "oggdec --quiet -o"
                ? "oggdec --quiet -o '" + wav + "' '" + out(t, c.extension) + "'"
                : std::string(c.decoder) + " '" + out(t, c.extension) + "' '" + wav + "'";
            ASSERT_EQ(0, run(decode));
            // sox turns the decoded WAV into headerless signed 16-bit little-endian PCM, the
            // disc's own layout.
            ASSERT_EQ(0, run("sox '" + wav + "' -t raw -e signed -b 16 -L '" + raw + "'"));
            const std::vector<uint8_t> pcm = riptest::trackBytes(disc, static_cast<int>(t));
            const std::vector<uint8_t> decoded = readFile(raw);
            // Equal size means the decode has the track's exact length, with nothing added or cut
            // at its start or end.
            EXPECT_EQ(pcm.size(), decoded.size());
            // The lossy decode only has to line up (best shift 0) and resemble the track (above 3
            // dB SNR), not equal it.
            EXPECT_EQ(0, bestShift(pcm, decoded)) << "the decode is not where the track's audio is";
            EXPECT_GT(snrDb(pcm, decoded, 0), 3.0) << "the decode is not the track's audio";
        }
    }
}

// loudgain's tab-separated lines: file, loudness, range, true peak, ..., gain, ...
std::map<std::string, std::pair<double, double>> loudgainValues(const std::string& files)
{
    std::map<std::string, std::pair<double, double>> values;
    // Standard error is discarded so only the result lines reach the parser.
    FILE* pipe = ::popen(("loudgain -q -a -O " + files + " 2>/dev/null").c_str(), "r");
    // With no pipe the map stays empty, which the caller's size check turns into a failure.
    if (!pipe)
        return values;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        // Splits on tabs; a trailing newline stays in the last field, and atof stops at it.
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        // Skips lines with fewer than nine fields and the header line starting with File. The rest
        // map their first field to the gain (field 8) and true peak (field 3); the album's line
        // lands under its own first field, which the test reads as Album.
        if (fields.size() >= 9 && fields[0] != "File")
            values[fields[0]] = { std::atof(fields[8].c_str()), std::atof(fields[3].c_str()) };
    }
    ::pclose(pipe);
    return values;
}

// Rips two long tracks with ReplayGain and compares each track's gain and peak, and the album
// gain, with loudgain's values for the same files.
TEST_F(PipelineTest, ReplayGainAgreesWithLoudgain)
{
    VELLORA_LINUX_ONLY("the reference comes from the loudgain program");
    // Tracks long enough for many 400 ms loudness blocks.
    disc = discgen::writeImage(
        dir.file("music"), "music", { { discgen::Kind::Audio, 1500 }, { discgen::Kind::Audio, 900 } });
    mapDisc();
    DiscRipRequest r = request(OutputFormat::Flac, 2, { 1, 2 });
    r.replayGain = true;
    std::mutex mutex;
    std::map<uint32_t, std::pair<Loudness, Loudness>> seen;
    // Records each track's gain together with the album's; both must already be known when the
    // hook runs, so the album value waits for all tracks.
    r.fileComplete = [&](const TrackOutcome& t, const std::optional<Loudness>& album, std::string&) {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(t.trackGain && album);
        if (t.trackGain && album)
            seen[t.track] = { *t.trackGain, *album };
        return true;
    };
    const DiscRipResult result = DiscRipJob(r).run();
    ASSERT_EQ(RunStatus::Done, result.status) << result.error;
    ASSERT_EQ(2u, seen.size());
    const auto reference = loudgainValues("'" + out(1, ".flac") + "' '" + out(2, ".flac") + "'");
    // Two file lines and the album line make three entries.
    ASSERT_EQ(3u, reference.size()) << "loudgain gave no values";
    for (uint32_t t : { 1u, 2u }) {
        SCOPED_TRACE(t);
        // Keys are the paths exactly as they were passed to loudgain.
        const auto& [gain, peak] = reference.at(out(t, ".flac"));
        // Gains may differ by up to 0.1 dB and peaks by up to 0.01.
        EXPECT_NEAR(gain, seen[t].first.gainDb, 0.1);
        EXPECT_NEAR(peak, seen[t].first.peak, 0.01);
        EXPECT_NEAR(reference.at("Album").first, seen[t].second.gainDb, 0.1);
    }
    // The album gain in the result must agree with the one handed to the hooks.
    EXPECT_NEAR(reference.at("Album").first, result.albumGain->gainDb, 0.1);
}

// For every format this build can encode, tags written by the hook must survive the later addition
// of ReplayGain tags, and the stored gains must equal those in the result.
TEST_F(PipelineTest, ReplayGainTagsJoinTheTagsWrittenFirst)
{
    std::vector<OutputFormat> formats { OutputFormat::Flac, OutputFormat::Mp3Cbr };
    // The Ogg and WavPack formats join the list only when their build flags are set.
    if (VELLORA_OGG_ENCODERS) // not in the Windows build
        formats.insert(formats.end(), { OutputFormat::Opus, OutputFormat::Vorbis });
    if (VELLORA_WAVPACK_ENCODER)
        formats.push_back(OutputFormat::WavPack);
    for (OutputFormat format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        DiscRipRequest r = request(format, 2, { 1, 3 });
        r.replayGain = r.replayGainTags = true;
        r.fileComplete = [](const TrackOutcome& t, const std::optional<Loudness>&, std::string& error) {
            TagSet tags;
            tags.title = "Song " + std::to_string(t.track);
            return writeTags(t.path, tags, {}, error);
        };
        const DiscRipResult result = DiscRipJob(r).run();
        ASSERT_EQ(RunStatus::Done, result.status) << result.error;
        // Two outcomes, one per track asked for (1 and 3), each read back from its own path.
        for (size_t i = 0; i < 2; ++i) {
            TagSet tags;
            std::string error;
            ASSERT_TRUE(readTags(result.tracks[i].path, tags, error)) << error;
            EXPECT_EQ("Song " + std::to_string(result.tracks[i].track), tags.title);
            ASSERT_TRUE(tags.trackGain && tags.albumGain);
            // Stored values may differ from the computed ones by rounding; up to 0.01 dB of gain
            // and 0.0001 of peak is allowed.
            EXPECT_NEAR(result.tracks[i].trackGain->gainDb, tags.trackGain->gainDb, 0.01);
            EXPECT_NEAR(result.albumGain->gainDb, tags.albumGain->gainDb, 0.01);
            EXPECT_NEAR(result.albumGain->peak, tags.albumGain->peak, 0.0001);
        }
    }
}

} // namespace
