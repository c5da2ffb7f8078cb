// vellora-cli ripping from the emulated drive (libcdio's Linux driver, libcdio-paranoia, the kernel
// interface) must give what it gives for the same disc as an image: the same files byte for byte, the
// same checksums, tags, cue sheet and log, and the drive's own faults must show in the verdicts.
#include "emulated_drive.h"

#include "discgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using discgen::Kind;
using discgen::Sound;
using discgen::TrackSpec;
using emutest::EmulatedDrive;
using testsupport::ScopedTempDir;
namespace fs = std::filesystem;

std::string cli()
{
    const char* bin = std::getenv("VELLORA_TEST_BIN");
    const fs::path folder = bin ? fs::path(bin) : fs::read_symlink("/proc/self/exe").parent_path();
    return (folder / "vellora-cli").string();
}

struct Rip {
    int status = -1;
    std::string out, err;
    fs::path folder; // the files, rip.log and rip.cue
};

// Runs vellora-cli rip in `where` for drive D backed by `backing` (the device or a cue sheet).
Rip rip(const fs::path& where, const std::string& backing, const std::string& args)
{
    fs::create_directories(where);
    Rip r;
    r.folder = where / "out";
    r.status = testsupport::run("cd '" + where.string() + "' && VELLORA_DRIVES='D=" + backing + "' '" + cli()
        + "' rip D all --out out --offline " + args + " >stdout 2>stderr");
    r.out = testsupport::readText((where / "stdout").string());
    r.err = testsupport::readText((where / "stderr").string());
    return r;
}

std::vector<std::string> files(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The log without the lines that name the moment and the drive.
std::string logBody(const fs::path& log)
{
    std::istringstream in(testsupport::readText(log.string()));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("Date:", 0) != 0 && line.rfind("Drive:", 0) != 0)
            out += line + "\n";
    return out;
}

std::string driveLine(const fs::path& log)
{
    std::istringstream in(testsupport::readText(log.string()));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Drive:", 0) == 0)
            return line;
    return "";
}

// Writes a FLAGS line into a generated cue sheet's track.
void addFlags(const std::string& cue, int track, const std::string& flags)
{
    std::string text = testsupport::readText(cue);
    const std::string line
        = "TRACK " + std::string(track < 10 ? "0" : "") + std::to_string(track) + " AUDIO\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + line.size(), "    FLAGS " + flags + "\n");
    testsupport::writeFile(cue, text);
}

class DriveRips : public ::testing::Test {
protected:
    void SetUp() override
    {
        discgen::Options options;
        options.catalog = "0724349691121";
        options.title = "Drive Album";
        options.performer = "The Emulators";
        TrackSpec one { Kind::Audio, 700, 0, 0, Sound::Tone }, two { Kind::Audio, 500, 75, 0, Sound::Tone },
            three { Kind::Audio, 400, 0, 0, Sound::Hashed };
        one.isrc = "GBAYE6700012";
        three.isrc = "USRC17607839";
        for (TrackSpec* t : { &one, &two, &three })
            t->performer = "The Emulators";
        one.title = "First";
        two.title = "Second";
        three.title = "Third";
        disc = discgen::writeImage(dir.file("disc"), "disc", { one, two, three }, options);
        // Track 2 copy permitted and pre-emphasised: the drive tells it in its table of contents.
        addFlags(disc.cue, 2, "DCP PRE");
    }

    ScopedTempDir dir;
    discgen::Image disc;
};

TEST_F(DriveRips, EveryModeAndFormatGivesWhatTheImageGives)
{
    const EmulatedDrive drive(disc.cue, "vendor = TESTVEND\nmodel = EMU 1\nrevision = 2.0");
    for (const char* mode : { "burst", "secure", "verify" }) {
        for (const char* format : { "wav", "flac", "mp3" }) {
            SCOPED_TRACE(std::string(mode) + " " + format);
            const std::string args = std::string("--format ") + format + " --mode " + mode;
            const std::string name = std::string(mode) + "-" + format;
            drive.clearLog();
            const Rip fromDrive = rip(dir.path() / "drive" / name, emutest::kDevice, args);
            const Rip fromImage = rip(dir.path() / "image" / name, disc.cue, args);
            ASSERT_EQ(fromDrive.status, 0) << fromDrive.err;
            ASSERT_EQ(fromImage.status, 0) << fromImage.err;
            // It was the drive that was read, and the log says which.
            EXPECT_GT(emutest::countLines(drive.log(), "READ CD"), 0u);
            EXPECT_EQ(driveLine(fromDrive.folder / "rip.log"),
                "Drive:          D: " + std::string(emutest::kDevice) + " (TESTVEND EMU 1 2.0)");
            const auto names = files(fromDrive.folder);
            ASSERT_EQ(names, files(fromImage.folder));
            ASSERT_EQ(names.size(), 5u); // three tracks, the log and the cue sheet
            for (const auto& file : names) {
                if (file == "rip.log")
                    EXPECT_EQ(logBody(fromDrive.folder / file), logBody(fromImage.folder / file));
                else
                    EXPECT_TRUE(testsupport::readFile((fromDrive.folder / file).string())
                        == testsupport::readFile((fromImage.folder / file).string()))
                        << file << " differs";
            }
            EXPECT_EQ(fromDrive.out, fromImage.out);
        }
    }
    // What the drive told besides the audio: the codes, the pregap and the CD-Text.
    const std::string cue
        = testsupport::readText((dir.path() / "drive" / "secure-flac" / "out" / "rip.cue").string());
    EXPECT_NE(cue.find("CATALOG 0724349691121"), std::string::npos) << cue;
    EXPECT_NE(cue.find("ISRC GBAYE6700012"), std::string::npos) << cue;
    EXPECT_NE(cue.find("INDEX 00 00:09:25"), std::string::npos) << cue; // track 2's 75-sector pregap
    EXPECT_NE(cue.find("FLAGS DCP PRE"), std::string::npos) << cue;
    EXPECT_NE(cue.find("TITLE \"Second\""), std::string::npos) << cue;
}

// ---- Faults the drive makes, as a secure rip must see them --------------------------------------

// The line of stdout about a track ("track  2  02 Second.wav   not checked, ...").
const std::string kLock = "PREVENT ALLOW MEDIUM REMOVAL";

// The last lock command the drive got: its tray is locked when it ends in 01.
std::string lastLock(const std::vector<std::string>& log)
{
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->rfind(kLock, 0) == 0)
            return *it;
    return "";
}

std::string trackLine(const std::string& out, int track)
{
    std::istringstream in(out);
    const std::string start = "track  " + std::to_string(track) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    return "";
}

TEST_F(DriveRips, SecureRipsSeeTheDrivesFaults)
{
    const Rip image = rip(dir.path() / "image", disc.cue, "--format wav --mode secure");
    ASSERT_EQ(image.status, 0) << image.err;
    const uint32_t bad = disc.trackStart[1] + 125; // in track 2
    const std::string at = std::to_string(bad);
    struct Case {
        std::string settings;
        const char* mode;
        int status; // of vellora-cli
        bool rightAudio; // track 2 as the image gives it
        const char* says; // in track 2's line
    };
    const Case cases[] = {
        // Wrong once, without a C2 flag: the reads disagree, the re-reads settle it.
        { "jitter = " + at + ":1", "secure", 0, true, "copy CRC" },
        // Wrong on every read, never the same twice: caught, never agreed on.
        { "jitter = " + at, "secure", 4, false, "1 unstable" },
        // Wrong once, with C2 pointers saying so.
        { "c2error = " + at + ":1", "secure", 0, true, "copy CRC" },
        // Wrong three times, and a cache larger than the track hands the wrong bytes out again unless
        // the reading gets past it.
        { "flaky = " + at + ":3\ncache = 600", "secure", 0, true, "1 repaired" },
        // A sector that never reads: the only one counted, though the drive fails whole commands for
        // it, and the secure reading gives it up instead of retrying for ever.
        { "unreadable = " + at, "burst", 3, false, "1 unreadable" },
        { "unreadable = " + at, "secure", 3, false, "1 unreadable" },
        // One that fails its first two reads (a whole command and one alone) is read, not given up.
        { "unreadable = " + at + ":2", "secure", 0, true, "copy CRC" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const EmulatedDrive drive(disc.cue, c.settings);
        const std::string name = std::to_string(&c - cases);
        const Rip got = rip(
            dir.path() / ("faults-" + name), emutest::kDevice, std::string("--format wav --mode ") + c.mode);
        EXPECT_EQ(got.status, c.status) << got.out << got.err;
        EXPECT_NE(trackLine(got.out, 2).find(c.says), std::string::npos) << got.out;
        // Given up in bounded time: the drive is asked for the sector alone a few times, not thousands.
        EXPECT_LE(emutest::countLines(drive.log(), "READ CD " + at + " 1 "), 12u);
        // Locked for the rip, let go whatever its outcome.
        EXPECT_EQ(lastLock(drive.log()), kLock + " 00 00 00 00");
        const bool same = testsupport::readFile((got.folder / "02 Second.wav").string())
            == testsupport::readFile((image.folder / "02 Second.wav").string());
        EXPECT_EQ(same, c.rightAudio);
        // The other tracks are untouched.
        EXPECT_TRUE(testsupport::readFile((got.folder / "01 First.wav").string())
            == testsupport::readFile((image.folder / "01 First.wav").string()));
    }
}

// ---- The read offset: the drive's, corrected by --offset --------------------------------------

// Where the audio of a WAV file starts and how long it is (its "data" chunk).
std::pair<size_t, size_t> dataChunk(const std::vector<uint8_t>& wav)
{
    for (size_t at = 12; at + 8 <= wav.size();) {
        const size_t size
            = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<size_t>(wav[at + 7]) << 24;
        if (std::equal(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at) + 4, "data"))
            return { at + 8, size };
        at += 8 + size + (size & 1);
    }
    return { 0, 0 };
}

TEST_F(DriveRips, TheDrivesReadOffsetIsCorrectedByTheOffsetOption)
{
    const Rip image = rip(dir.path() / "image", disc.cue, "--format wav --mode burst");
    ASSERT_EQ(image.status, 0) << image.err;
    for (const int offset : { 48, -30, 667 }) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const EmulatedDrive drive(disc.cue, "offset = " + std::to_string(offset));
        const Rip got = rip(dir.path() / ("offset" + std::to_string(offset)), emutest::kDevice,
            "--format wav --mode burst --offset " + std::to_string(offset));
        ASSERT_EQ(got.status, 0) << got.err;
        for (const char* file : { "01 First.wav", "02 Second.wav", "03 Third.wav" }) {
            SCOPED_TRACE(file);
            const auto mine = testsupport::readFile((got.folder / file).string());
            const auto theirs = testsupport::readFile((image.folder / file).string());
            ASSERT_EQ(mine.size(), theirs.size());
            const auto [start, size] = dataChunk(mine);
            ASSERT_GT(size, 0u);
            // A drive reads nothing before the disc's first sample or after its last: there the rip has
            // silence (the first samples for a negative offset, the last for a positive one).
            const bool first = std::string(file) == "01 First.wav",
                       last = std::string(file) == "03 Third.wav";
            const size_t edge = static_cast<size_t>(std::abs(offset)) * 4;
            const size_t from = offset < 0 && first ? start + edge : start;
            const size_t to = offset > 0 && last ? start + size - edge : start + size;
            EXPECT_TRUE(std::equal(mine.begin(), mine.begin() + static_cast<long>(start), theirs.begin()));
            EXPECT_TRUE(std::equal(mine.begin() + static_cast<long>(start + size), mine.end(),
                theirs.begin() + static_cast<long>(start + size)));
            EXPECT_TRUE(std::equal(mine.begin() + static_cast<long>(from),
                mine.begin() + static_cast<long>(to), theirs.begin() + static_cast<long>(from)));
            EXPECT_TRUE(std::all_of(mine.begin() + static_cast<long>(start),
                mine.begin() + static_cast<long>(from), [](uint8_t b) { return b == 0; }));
            EXPECT_TRUE(std::all_of(mine.begin() + static_cast<long>(to),
                mine.begin() + static_cast<long>(start + size), [](uint8_t b) { return b == 0; }));
        }
    }
}

// ---- Speed and eject ------------------------------------------------------------------------------

TEST_F(DriveRips, SpeedIsSetBeforeReadingAndTheTrayOpensAfter)
{
    const EmulatedDrive drive(disc.cue);
    const Rip got = rip(dir.path() / "eject", emutest::kDevice, "--format wav --speed 8 --eject");
    ASSERT_EQ(got.status, 0) << got.err;
    const auto log = drive.log();
    const auto position = [&](const std::string& start) {
        return std::find_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.rfind(start, 0) == 0;
        }) - log.begin();
    };
    const auto lastRead = std::find_if(log.rbegin(), log.rend(),
                              [](const std::string& l) { return l.rfind("READ CD", 0) == 0; })
                              .base()
        - log.begin();
    EXPECT_LT(position("SPEED 600"), position("READ CD")) << "8x is 600 sectors a second";
    EXPECT_GT(position("EJECT"), lastRead - 1);
    // The tray was locked while the rip read, and let go before the eject.
    const auto lock = position(kLock + " 00 00 00 01"), unlock = position(kLock + " 00 00 00 00");
    EXPECT_LT(lock, lastRead - 1);
    EXPECT_GT(unlock, lastRead - 1);
    EXPECT_LT(unlock, position("EJECT"));
    EXPECT_EQ(drive.setting("tray"), "open");

    // An image has neither: the rip says so and goes on.
    const Rip image = rip(dir.path() / "image-eject", disc.cue, "--format wav --speed 8 --eject");
    EXPECT_EQ(image.status, 0);
    EXPECT_NE(image.err.find("does not take a reading speed"), std::string::npos) << image.err;
    EXPECT_NE(image.err.find("did not open its tray"), std::string::npos) << image.err;
}

// ---- The table of contents: the drive's equals the image's ---------------------------------------

// The table of contents, and the cue sheet of a rip, whose pregaps the drive finds in its Q sub-channel
// and whose flags it tells in its table of contents, as the image's sheet says them.
TEST(DriveToc, EqualsTheImagesForEveryKindOfDisc)
{
    struct Disc {
        std::vector<TrackSpec> tracks;
        int flagged; // the track that gets FLAGS
        const char* flags;
    };
    const std::vector<Disc> discs = {
        { { { Kind::Audio, 300 }, { Kind::Audio, 200 } }, 1, "PRE" }, // no gaps
        { { { Kind::Audio, 300, 150 }, { Kind::Audio, 200, 75 }, { Kind::Audio, 100, 0, 150 } }, 3,
            "DCP" }, // HTOA, gaps
        { { { Kind::Mode1, 300 }, { Kind::Audio, 200, 150 }, { Kind::Audio, 100 } }, 2,
            "DCP PRE" }, // data first
        { { { Kind::Audio, 300 }, { Kind::Audio, 200, 33 }, { Kind::Mode1, 400 } }, 2, "PRE" }, // data last
    };
    for (size_t i = 0; i < discs.size(); ++i) {
        SCOPED_TRACE("disc " + std::to_string(i));
        ScopedTempDir dir;
        const auto disc = discgen::writeImage(dir.path().string(), "disc", discs[i].tracks);
        addFlags(disc.cue, discs[i].flagged, discs[i].flags);
        const EmulatedDrive drive(disc.cue);
        auto toc = [&](const std::string& backing) {
            const int status = testsupport::run(
                "VELLORA_DRIVES='D=" + backing + "' '" + cli() + "' toc D >'" + dir.file("toc") + "' 2>&1");
            EXPECT_EQ(status, 0);
            return testsupport::readText(dir.file("toc"));
        };
        const std::string fromDrive = toc(emutest::kDevice);
        EXPECT_EQ(fromDrive, toc(disc.cue));
        EXPECT_NE(fromDrive.find(std::to_string(disc.leadout - disc.trackStart.back())), std::string::npos);

        const Rip driveRip = rip(dir.path() / "drive", emutest::kDevice, "--format wav --mode verify");
        const Rip imageRip = rip(dir.path() / "image", disc.cue, "--format wav --mode verify");
        ASSERT_EQ(driveRip.status, 0) << driveRip.err;
        ASSERT_EQ(imageRip.status, 0) << imageRip.err;
        const std::string cue = testsupport::readText((driveRip.folder / "rip.cue").string());
        EXPECT_EQ(cue, testsupport::readText((imageRip.folder / "rip.cue").string()));
        EXPECT_NE(cue.find(std::string("FLAGS ") + discs[i].flags), std::string::npos) << cue;
        // Every disc but the first has gaps (after a data track: PREGAP, in no audio file).
        const bool gaps
            = cue.find("INDEX 00") != std::string::npos || cue.find("PREGAP") != std::string::npos;
        EXPECT_EQ(gaps, i != 0) << cue;
    }
}

// ---- CD-Text with an empty field -----------------------------------------------------------------

// A track without a title has an empty string in the CD-Text packs; the tracks after it keep theirs
// (libcdio 2.1's parser gave each following title to the track before).
TEST(DriveCdText, AnEmptyTitleKeepsTheFollowingTitlesOnTheirTracks)
{
    ScopedTempDir dir;
    discgen::Options options;
    // Short, so the empty string and the title after it share a pack ("Al", "One", "", "Tré": 12
    // bytes with their NULs), where the parser's slip shows.
    options.title = "Al";
    options.performer = "Nobody";
    TrackSpec one { Kind::Audio, 300 }, two { Kind::Audio, 200 }, three { Kind::Audio, 250 };
    one.title = "One";
    three.title = "Tr\xC3\xA9"; // Latin-1 on the disc, UTF-8 for us
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { one, two, three }, options);
    const EmulatedDrive drive(disc.cue);
    const Rip fromDrive = rip(dir.path() / "drive", emutest::kDevice, "--format wav --mode verify");
    const Rip fromImage = rip(dir.path() / "image", disc.cue, "--format wav --mode verify");
    ASSERT_EQ(fromDrive.status, 0) << fromDrive.err;
    ASSERT_EQ(fromImage.status, 0) << fromImage.err;
    const auto names = files(fromDrive.folder);
    EXPECT_EQ(names, files(fromImage.folder));
    EXPECT_NE(std::find(names.begin(), names.end(), "01 One.wav"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "03 Tr\xC3\xA9.wav"), names.end())
        << ::testing::PrintToString(names);
    EXPECT_EQ(testsupport::readText((fromDrive.folder / "rip.cue").string()),
        testsupport::readText((fromImage.folder / "rip.cue").string()));
}

// ---- The player and a disc taken out -------------------------------------------------------------

TEST(DrivePlayer, StopsWhenTheDiscIsTakenOut)
{
    ScopedTempDir dir;
    // A 20-second track, played at the pace of the (null) sound card.
    const auto disc = discgen::writeImage(dir.path().string(), "disc", { { Kind::Audio, 1500 } });
    EmulatedDrive drive(disc.cue);
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    std::thread player([&] {
        status = testsupport::run("VELLORA_AUDIO=null VELLORA_DRIVES='D=" + std::string(emutest::kDevice)
            + "' '" + cli() + "' play D 1 >'" + dir.file("stdout") + "' 2>&1");
    });
    // Once it plays, the disc goes.
    const auto deadline = start + std::chrono::seconds(10);
    while (emutest::countLines(drive.log(), "READ CD") < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    drive.set("media", "absent");
    player.join();
    const std::string out = testsupport::readText(dir.file("stdout"));
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("end of track"), std::string::npos) << out;
    // Not played to the end of the track in silence.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << out;
}

} // namespace
