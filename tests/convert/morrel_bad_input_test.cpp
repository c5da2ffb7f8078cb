// Bad input and failing destinations: result 0, one line on stderr naming the file and the reason,
// the source untouched, no destination left behind.
#include "morrel_fixture.h"

#include <filesystem>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace convert_test {
namespace {

namespace fs = std::filesystem;

enum class Direction { ToMp3, ToWav };

// A WAV with a hand-made format block, for what libsndfile refuses to write.
std::string craftedWav(uint16_t tag, uint16_t channels, uint32_t dataBytes, uint32_t bytesPresent)
{
    // Encodes v as n little-endian bytes, low byte first. For example, 44100 with n = 4 gives 0x44
    // 0xAC 0x00 0x00.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // Two bytes per sample per channel. Two channels give an alignment of 4 and a byte rate of
    // 176400, while zero channels give an alignment of 0.
    const uint16_t align = static_cast<uint16_t>(channels * 2);
    // The 16-byte PCM format block: tag, channels, rate, byte rate, block alignment, then 16 bits
    // per sample.
    std::string fmt
        = le(tag, 2) + le(channels, 2) + le(44100, 4) + le(44100u * align, 4) + le(align, 2) + le(16, 2);
    // dataBytes is what the header claims and bytesPresent is what actually follows, so the two
    // can disagree on purpose, as in 400000 claimed against 4000 present.
    std::string body
        = "WAVEfmt " + le(16, 4) + fmt + "data" + le(dataBytes, 4) + std::string(bytesPresent, '\x11');
    // The RIFF size counts everything after its own 8 bytes.
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

std::string randomBytes(size_t size)
{
    // A fixed seed gives the same bytes on every run and every call, so a failing case repeats.
    std::mt19937 gen(20240613);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen());
    return s;
}

struct BadCase {
    const char* name;
    Direction direction;
    // Writes the source (or leaves it missing); returns the destination to use.
    std::function<std::string(class BadInputTest&, const std::string& source)> make;
    const char* reason; // part of the diagnostic
    // Set when the destination is the source file under any name. The source is then a regular
    // file by design, so the check that no destination was left behind is skipped.
    bool destinationIsSource = false;
};

class BadInputTest : public MorrelTest {
public:
    // One second at 44.1 kHz unless a length is given.
    std::string tone(const std::string& name, int64_t frames = 44100)
    {
        const std::string wav = file(name);
        writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames);
        return wav;
    }
    std::string defaultDestination(Direction d) const
    {
        return file(d == Direction::ToMp3 ? "out.mp3" : "out.wav");
    }
};

// Writes the bytes as the source and returns the usual destination for the direction.
std::string put(BadInputTest& t, const std::string& source, const std::string& bytes, Direction d)
{
    testsupport::writeFile(source, bytes);
    return t.defaultDestination(d);
}

// Walked in order by a single test. Each source gets its own name, "source-<case>", and helper
// files such as good.wav are simply written again by the cases that need them.
const BadCase kCases[] = {
    { "text_as_wav", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) { return put(t, s, "Just a note.\n", Direction::ToMp3); },
        "not a WAV file" },
    { "random_as_wav", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) { return put(t, s, randomBytes(65536), Direction::ToMp3); },
        "not a WAV file" },
    { "empty_as_wav", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) { return put(t, s, "", Direction::ToMp3); },
        "not a WAV file" },
    { "mp3_renamed_wav", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            // Only "not a" is required, which matches both "not a WAV file" and "not a readable
            // WAV".
            const auto mp3 = testsupport::readFile(t.ownMp3("real", 44100));
            return put(t, s, std::string(mp3.begin(), mp3.end()), Direction::ToMp3);
        },
        "not a" },
    { "truncated_wav", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            const auto wav = testsupport::readFile(t.tone("whole.wav"));
            // The first half of a valid WAV: the header promises more audio than the file holds.
            return put(t, s, std::string(wav.begin(), wav.begin() + wav.size() / 2), Direction::ToMp3);
        },
        "truncated" },
    { "data_size_beyond_file", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            return put(t, s, craftedWav(1, 2, 400000, 4000), Direction::ToMp3);
        },
        "truncated" },
    { "zero_channels", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            // Zero channels make the block alignment and byte rate zero as well.
            return put(t, s, craftedWav(1, 0, 4000, 4000), Direction::ToMp3);
        },
        "Channel count is zero" },
    { "unknown_format_tag", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            // A format tag other than 1, the PCM tag used by the other crafted files.
            return put(t, s, craftedWav(0x1234, 2, 4000, 4000), Direction::ToMp3);
        },
        "not a readable WAV" },
    { "five_channels", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            // Written with the extensible WAV header.
            writeToneWav(s, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 5, 44100, 4410);
            return t.defaultDestination(Direction::ToMp3);
        },
        "only mono and stereo" },
    { "missing_wav", Direction::ToMp3,
        [](BadInputTest& t, const std::string&) { return t.defaultDestination(Direction::ToMp3); },
        "No such file" },
    { "wav_is_a_folder", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            // The source path is a folder; remove_all at the end of the loop takes it away.
            fs::create_directory(s);
            return t.defaultDestination(Direction::ToMp3);
        },
        "not a regular file" },
    { "mp3_into_missing_folder", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.tone("good.wav"), s);
            // The destination's folder does not exist.
            return t.file("no-such-folder/out.mp3");
        },
        "cannot create" },
    { "mp3_onto_a_folder", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.tone("good.wav"), s);
            // The destination exists as a folder. is_regular_file is false for a folder, so the
            // left-behind check still holds.
            fs::create_directory(t.file("folder.mp3"));
            return t.file("folder.mp3");
        },
        "cannot create" },
    { "mp3_onto_its_source", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.tone("good.wav"), s);
            // The destination is the very path of the source.
            return s;
        },
        "the source file itself", true },
    { "mp3_onto_a_hard_link_of_its_source", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.tone("good.wav"), s);
            // A different path to the same file, so comparing the paths alone would not find it.
            fs::create_hard_link(s, t.file("link.mp3"));
            return t.file("link.mp3");
        },
        "the source file itself", true },

    { "text_as_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) { return put(t, s, "Just a note.\n", Direction::ToWav); },
        "not an MP3" },
    { "random_as_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) { return put(t, s, randomBytes(65536), Direction::ToWav); },
        "not an MP3" },
    { "empty_as_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) { return put(t, s, "", Direction::ToWav); }, "not an MP3" },
    { "wav_renamed_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.tone("real.wav"), s);
            return t.defaultDestination(Direction::ToWav);
        },
        "not an MP3" },
    { "id3_tag_without_audio", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            // A tag with no audio after it.
            std::string tag("ID3\x03\x00\x00\x00\x00\x00\x15", 10);
            tag += std::string("TIT2\x00\x00\x00\x0b\x00\x00\x00", 11) + "Vellora!!!";
            return put(t, s, tag, Direction::ToWav);
        },
        "not an MP3" },
    { "truncated_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            const auto mp3 = testsupport::readFile(t.ownMp3("whole", 44100 * 5));
            // The first half of a five-second MP3 the library made itself.
            return put(t, s, std::string(mp3.begin(), mp3.begin() + mp3.size() / 2), Direction::ToWav);
        },
        "truncated" },
    { "garbage_in_the_middle_of_an_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            const auto mp3 = testsupport::readFile(t.ownMp3("whole", 44100 * 2));
            const std::string audio(mp3.begin(), mp3.end());
            // Random bytes between two copies of a valid stream: decoding starts well and then
            // meets damage.
            return put(t, s, audio + randomBytes(65536) + audio, Direction::ToWav);
        },
        "damaged MPEG audio stream" },
    { "missing_mp3", Direction::ToWav,
        [](BadInputTest& t, const std::string&) { return t.defaultDestination(Direction::ToWav); },
        "No such file" },
    { "wav_into_missing_folder", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.ownMp3("good", 44100), s);
            return t.file("no-such-folder/out.wav");
        },
        "cannot create" },
    { "wav_onto_its_source", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.ownMp3("good", 44100), s);
            return s;
        },
        "the source file itself", true },
#ifndef _WIN32
    // Links and FIFOs: POSIX matters, checked by the Linux build.
    { "wav_onto_a_symlink_to_its_source", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.ownMp3("good", 44100), s);
            // A symbolic link whose target is the source.
            fs::create_symlink(s, t.file("link.wav"));
            return t.file("link.wav");
        },
        "the source file itself", true },
    { "wav_onto_a_dangling_link", Direction::ToWav,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.ownMp3("good", 44100), s);
            // The link's target does not exist. is_regular_file follows links, so if the converter
            // created elsewhere.wav through the link, the check would fail.
            fs::create_symlink(t.file("elsewhere.wav"), t.file("dangling.wav"));
            return t.file("dangling.wav");
        },
        "symbolic link" },
    { "mp3_into_a_fifo", Direction::ToMp3,
        [](BadInputTest& t, const std::string& s) {
            fs::copy_file(t.tone("real.wav"), s);
            // Without a reader, a plain open of a FIFO for writing waits for ever.
            ::mkfifo(t.file("fifo.mp3").c_str(), 0600);
            return t.file("fifo.mp3");
        },
        "FIFO" },
#endif
};

TEST_F(BadInputTest, EveryCaseFailsCleanlyAndLeavesTheSourceAsItWas)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own source name, so leftovers of one case cannot become the input of
        // another.
        const std::string source = file(std::string("source-") + c.name);
        const std::string destination = c.make(*this, source);
        const bool hadSource = fs::exists(source);
        // Only a regular source is read. A missing source or a folder gives an empty vector and no
        // comparison later.
        const auto before = hadSource && fs::is_regular_file(source) ? testsupport::readFile(source)
                                                                     : std::vector<uint8_t>();
        int32_t result = -1;
        // Captures only the conversion; text() is read before anything else writes to stderr.
        StderrCapture capture;
        if (c.direction == Direction::ToMp3)
            result = Morrel_WAV_to_MP3(source.c_str(), destination.c_str(), ProgressLog::callback);
        else
            result = Morrel_MP3_to_WAV(source.c_str(), destination.c_str(), ProgressLog::callback);
        const std::string diagnostic = capture.text();

        EXPECT_EQ(0, result);
        // Exactly one line of diagnostics.
        EXPECT_EQ(1, std::count(diagnostic.begin(), diagnostic.end(), '\n')) << diagnostic;
        EXPECT_NE(std::string::npos, diagnostic.find(c.reason)) << diagnostic;
        // Naming either the source or the destination is enough.
        const bool namesAFile = diagnostic.find(source) != std::string::npos
            || diagnostic.find(destination) != std::string::npos;
        EXPECT_TRUE(namesAFile) << diagnostic;
        if (hadSource && fs::is_regular_file(source)) {
            EXPECT_EQ(before, testsupport::readFile(source));
        }
        if (!c.destinationIsSource) {
            // is_regular_file is false for a missing path, a folder and a FIFO, so only a real
            // file left behind fails here.
            EXPECT_FALSE(fs::is_regular_file(destination)) << "a destination was left behind";
        }
        // Clears the progress log, removes the source, whether a file or a folder, and removes the
        // usual destination. Other destinations use names no later case reuses.
        ProgressLog::reset();
        fs::remove_all(source);
        fs::remove(defaultDestination(c.direction));
    }
}

#ifndef _WIN32 // a child process with a file size limit: POSIX only
TEST_F(BadInputTest, ADestinationThatFillsUpMidwayFailsAndIsRemoved)
{
    // The child process may write files of at most 64 KiB, as on a disk that runs full.
    const std::string wav = tone("long.wav", 44100 * 10);
    const std::string mp3 = ownMp3("long", 44100 * 10);
    const std::pair<std::string, std::string> runs[]
        = { { wav, file("full.mp3") }, { mp3, file("full.wav") } };
    for (const auto& [source, destination] : runs) {
        SCOPED_TRACE(destination);
        // The size limit is set in a child process so the test process keeps writing freely. The
        // child reports through its exit status, where 0 means the conversion failed as expected.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child.
            signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits of 64 KiB; ten seconds of audio in either format is larger than
            // that.
            const rlimit limit { 64 * 1024, 64 * 1024 };
            setrlimit(RLIMIT_FSIZE, &limit);
            // The direction follows from the destination's extension.
            const bool toMp3 = destination.ends_with(".mp3");
            const int32_t r = toMp3 ? Morrel_WAV_to_MP3(source.c_str(), destination.c_str(), nullptr)
                                    : Morrel_MP3_to_WAV(source.c_str(), destination.c_str(), nullptr);
            // _exit leaves without running static destructors or atexit handlers, which belong to
            // the parent's test run.
            _exit(r == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "the conversion reported success";
        // The converter must remove the partial file after the write failed.
        EXPECT_FALSE(fs::exists(destination));
    }
}

#endif

TEST_F(MorrelTest, NothingIsConvertedWhileTheConverterIsStopped)
{
    const std::string wav = file("tone.wav");
    writeToneWav(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410);
    // Stops the converter that SetUp started, so the next call must be refused.
    Morrel_OnExit();
    StderrCapture capture;
    EXPECT_EQ(0, Morrel_WAV_to_MP3(wav.c_str(), file("tone.mp3").c_str(), nullptr));
    EXPECT_NE(std::string::npos, capture.text().find("not started"));
    // A refused call creates no file.
    EXPECT_FALSE(fs::exists(file("tone.mp3")));
    ASSERT_NE(0, Morrel_OnInit()); // for TearDown's stop
}

} // namespace
} // namespace convert_test
