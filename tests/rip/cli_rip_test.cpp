// vellora-cli rip, run as a user runs it, on generated disc images.
#include "rip_helpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using discgen::Kind;
using testsupport::readFile;
using testsupport::readText;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;
namespace fs = std::filesystem;

std::string cli()
{
    // ctest names the folder; run by hand, the program sits beside this test.
    const char* bin = std::getenv("VELLORA_TEST_BIN");
    const fs::path folder = bin ? fs::path(bin) : fs::read_symlink("/proc/self/exe").parent_path();
    return (folder / "vellora-cli").string();
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class CliRip : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
        // Track 1: a minute, 2 and 4 short, 3 data.
        disc = discgen::writeImage(dir.file("disc"), "disc",
            { { Kind::Audio, 4500 }, { Kind::Audio, 40 }, { Kind::Mode1, 50 }, { Kind::Audio, 30 } });
    }

    // Runs the verb with stdout and stderr kept in out and err; returns the exit status.
    int rip(const std::string& args)
    {
        const int status = testsupport::run(
            cli() + " rip " + args + " >'" + dir.file("stdout") + "' 2>'" + dir.file("stderr") + "'");
        auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
        out = text(readFile(dir.file("stdout")));
        err = text(readFile(dir.file("stderr")));
        return status;
    }

    ScopedTempDir dir;
    discgen::Image disc;
    std::string out, err;
};

TEST_F(CliRip, RipsVerifiedByDefaultWithALogAndNoEncoderBanner)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    ASSERT_EQ(0, rip("d: 2,4 --format mp3 --bitrate 320 --out '" + folder + "'")) << err;
    EXPECT_EQ(0u, count(out + err, "lame_enc")) << "no encoder banner with its build date";
    EXPECT_EQ(320, riptest::firstFrameBitRate(readFile(folder + "/Track 02.mp3")));
    EXPECT_TRUE(fs::exists(folder + "/Track 04.mp3"));
    // Verify mode by default: the database was not reached, so each track was read a second time.
    EXPECT_NE(std::string::npos, out.find("track  4  Track 04.mp3")) << "every track's line on stdout";
    EXPECT_EQ(2u, count(out, "read again securely")) << out;
    EXPECT_EQ(0u, count(err, "track ")) << err;
    const auto log = readFile(folder + "/rip.log");
    EXPECT_NE(std::string::npos, std::string(log.begin(), log.end()).find("verify")) << "the log by default";
    EXPECT_TRUE(fs::exists(folder + "/rip.cue"));

    // --mode burst reads once; the log is still written.
    ASSERT_EQ(0, rip("D all --format wav --mode burst --overwrite --out '" + folder + "'")) << err;
    EXPECT_EQ(0u, count(out, "read again")) << out;
    EXPECT_EQ(3u, count(out, "not checked, copy CRC")) << out;
    for (int track : { 1, 2, 4 }) {
        char name[32];
        std::snprintf(name, sizeof name, "/Track %02d.wav", track);
        EXPECT_EQ(44 + riptest::trackBytes(disc, track).size(), fs::file_size(folder + name)) << name;
    }
    EXPECT_FALSE(fs::exists(folder + "/Track 03.wav"));

    fs::remove(folder + "/rip.log");
    fs::remove(folder + "/rip.cue");
    testsupport::writeFile(folder + "/Track 02.wav", "keep me");
    EXPECT_EQ(1, rip("D 2 --format wav --out '" + folder + "'"));
    EXPECT_NE(std::string::npos, err.find("exists"));
    EXPECT_EQ(7u, fs::file_size(folder + "/Track 02.wav")) << "an existing file is kept unless asked";
    EXPECT_EQ(0, rip("D 2 --format wav --overwrite --out '" + folder + "'"));
    EXPECT_EQ(44 + 40 * 2352u, fs::file_size(folder + "/Track 02.wav"));
}

// --format with several formats: one read (a line per track, each checked once), every track in every
// format decoding to the disc's bytes, one log and a cue sheet naming the first format's files; the plain
// rip (ReplayGain) writes every format too.
TEST_F(CliRip, SeveralFormatsFromOneRead)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    ASSERT_EQ(0, rip("D 2,4 --format flac,wavpack,mp3 --vbr 4 --mode burst --out '" + folder + "'")) << err;
    EXPECT_EQ(2u, count(out, "not checked, copy CRC")) << out;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::vector<std::string>({ "Track 02.flac", "Track 02.mp3", "Track 02.wv", "Track 04.flac",
                  "Track 04.mp3", "Track 04.wv", "rip.cue", "rip.log" }),
        names);
    const std::string raw = dir.file("t.raw");
    for (const char* track : { "02", "04" }) {
        SCOPED_TRACE(track);
        const std::vector<uint8_t> pcm = riptest::trackBytes(disc, std::atoi(track));
        const std::string name = folder + "/Track " + track;
        ASSERT_EQ(0,
            testsupport::run("flac --silent -d -f --force-raw-format --endian=little --sign=signed -o '" + raw
                + "' '" + name + ".flac'"));
        EXPECT_EQ(pcm, readFile(raw));
        ASSERT_EQ(0, testsupport::run("wvunpack -q -y -r '" + name + ".wv' -o '" + raw + "'"));
        EXPECT_EQ(pcm, readFile(raw));
    }
    const auto cue = readFile(folder + "/rip.cue");
    const std::string cueText(cue.begin(), cue.end());
    EXPECT_NE(std::string::npos, cueText.find("Track 02.flac")) << cueText;
    EXPECT_EQ(std::string::npos, cueText.find(".wv")) << cueText;

    const std::string gained = dir.file("gained");
    ASSERT_EQ(0, rip("D 2,4 --format wav,wavpack --replaygain --out '" + gained + "'")) << err;
    for (const char* name : { "/Track 02.wav", "/Track 02.wv", "/Track 04.wav", "/Track 04.wv" })
        EXPECT_TRUE(fs::exists(gained + name)) << name;
    // A file of any of the formats that is there already refuses the track, as one of its own format does.
    fs::remove(gained + "/Track 02.wav");
    EXPECT_EQ(1, rip("D 2 --format wav,wavpack --out '" + gained + "'"));
    EXPECT_NE(std::string::npos, err.find("Track 02.wv")) << err;
    EXPECT_FALSE(fs::exists(gained + "/Track 02.wav"));
}

TEST_F(CliRip, TitlesFromTheLocalStoreNameTheFilesSafely)
{
    const discgen::Image titled = discgen::writeImage(dir.file("titled"), "titled",
        { { Kind::Audio, 5 }, { Kind::Audio, 5 }, { Kind::Audio, 5 }, { Kind::Audio, 5 },
            { Kind::Audio, 5 } });
    char id[9];
    std::snprintf(id, sizeof id, "%08x", discgen::freedbDiscId(titled.trackStart, titled.leadout));
    std::string longTitle;
    for (int i = 0; i < 200; ++i)
        longTitle += "\xc3\xa9"; // é, two bytes each
    const std::string store = dir.file("cddb");
    fs::create_directories(store + "/misc");
    testsupport::writeFile(store + "/misc/" + id,
        std::string("# xmcd\nDISCID=") + id + "\nDTITLE=Someone / Something\nTTITLE0=Morning Song\n"
            + "TTITLE1=../x\nTTITLE2=a/b\nTTITLE3=...\nTTITLE4=" + longTitle + "\nEXTD=\nPLAYORDER=\n");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + titled.cue);
    ScopedEnv cddb("VELLORA_CDDB_DIR", store);

    const std::string folder = dir.file("music");
    ASSERT_EQ(0, rip("D all --format wav --out '" + folder + "'")) << err;
    // Three answers of the record in one line: each must be its own, not the last call's buffer.
    EXPECT_NE(std::string::npos, err.find("tags from local: Someone / Something\n")) << err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = { "01 Morning Song.wav", "02 _x.wav", "03 a_b.wav",
        "05 " + longTitle.substr(0, 248) + ".wav", "Track 04.wav", "rip.cue", "rip.log" };
    EXPECT_EQ(expected, names) << "separators replaced, dots trimmed, long titles cut on a character";
}

TEST_F(CliRip, BadRequestsRipNothing)
{
    testsupport::writeFile(dir.file("plain"), "not a folder");
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue + ";E=" + dir.file("none.cue"));
    const std::string folder = " --out '" + dir.file("out") + "'";
    std::string deepPath = dir.file("deep");
    while (deepPath.size() <= 4200)
        deepPath += "/" + std::string(200, 'd');
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        { "", 2, "usage:" },
        { "D 1 --format ogg" + folder, 2, "--format ogg: takes wav, mp3, flac, opus, vorbis or wavpack" },
        { "D 1 --format flac,ogg" + folder, 2, "--format flac,ogg: takes wav, mp3, flac" },
        { "D 1 --format flac,opus,flac" + folder, 2, "--format flac,opus,flac: names flac twice" },
        { "D 1 --format wav,opus --flac-level 5" + folder, 2, "--flac-level is for --format flac" },
        { "D 1 --format wav", 2, "--out is missing" },
        { "D 1 --out x", 2, "--format is missing" },
        { "D 1 --format mp3 --bitrate 100" + folder, 2, "--bitrate 100: takes 32," },
        { "D 1 --format wav --jobs" + folder, 2, "--jobs --out: takes a number from 1 to 64" },
        { "D 1 --format wav --vbr 2" + folder, 2, "--vbr is for --format mp3" },
        { "D 1 --format wav --speeed 4" + folder, 2, "unknown option \"--speeed\"" },
        { "D 1 --format wav --replaygain --mode burst" + folder, 2, "--replaygain is measured by the plain" },
        { "Q 1 --format wav" + folder, 1, "there is no drive Q: (drives: D:, E:)" },
        { "D 0 --format wav" + folder, 1, "names no tracks" },
        { "D 2-1 --format wav" + folder, 1, "names no tracks" },
        { "D 1,3 --format wav" + folder, 1, "track 3 is a data track" },
        { "D 9 --format wav" + folder, 1, "the disc has no track 9" },
        { "E 1 --format wav" + folder, 1, "holds no readable disc" },
        { "D 1 --format wav --out '" + dir.file("plain") + "'", 1, "cannot use folder" },
        // Names the file system cannot hold: a component over 255 bytes, a path over 4096.
        { "D 1 --format wav --out '" + dir.file(std::string(300, 'o')) + "'", 1, "File name too long" },
        { "D 1 --format wav --out '" + deepPath + "'", 1, "File name too long" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(c.status, rip(c.args));
        EXPECT_NE(std::string::npos, err.find(c.message)) << err;
        EXPECT_TRUE(!fs::exists(dir.file("out")) || fs::is_empty(dir.file("out")));
    }
}

TEST_F(CliRip, UnreadableSectorsAreNoPlainSuccess)
{
    // Track 2 (sectors 4500-4539) cannot be read at all, track 4 (4590-4619) has one bad sector.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue + "?bad=4500-4539,4600");
    const std::string folder = dir.file("music");
    EXPECT_EQ(3, rip("D 2,4 --format wav --out '" + folder + "'")) << err;
    EXPECT_NE(std::string::npos, out.find(", 40 unreadable\n")) << out;
    EXPECT_NE(std::string::npos, out.find(", 1 unreadable\n")) << out;
    EXPECT_NE(std::string::npos, out.find("41 unreadable")) << out;
    EXPECT_EQ(44 + 40 * 2352u, fs::file_size(folder + "/Track 02.wav")) << "full length, silence inside";

    // The plain rip (ReplayGain) says the same in its own lines.
    EXPECT_EQ(3, rip("D 2,4 --format wav --replaygain --overwrite --out '" + folder + "'")) << err;
    EXPECT_NE(std::string::npos, err.find("Track 02.wav: 40 sectors unreadable\n")) << err;
    EXPECT_NE(std::string::npos, err.find("Track 04.wav: 1 sector unreadable\n")) << err;
    EXPECT_NE(std::string::npos, err.find("41 sectors could not be read")) << err;

    EXPECT_EQ(3, rip("D 2 --format mp3 --replaygain --overwrite --out '" + folder + "'")) << err;
    EXPECT_NE(std::string::npos, err.find("Track 02.mp3: 40 sectors unreadable\n")) << err;

    // A failure elsewhere in the run outweighs unreadable sectors: not everything was written.
    fs::remove(folder + "/Track 04.wav");
    fs::create_symlink(dir.file("elsewhere"), folder + "/Track 04.wav");
    EXPECT_EQ(1, rip("D 2,4 --format wav --replaygain --overwrite --out '" + folder + "'")) << err;
    EXPECT_NE(std::string::npos, err.find("Track 02.wav: 40 sectors unreadable\n")) << err;
    EXPECT_NE(std::string::npos, err.find("Track 04.wav: failed")) << err;
}

// --quiet leaves only what went wrong and the summary; --json gives the same run as one document on stdout.
TEST_F(CliRip, QuietAndJsonReports)
{
    // Track 4 (sectors 4590-4619) has one sector that cannot be read.
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue + "?bad=4600");
    const std::string folder = dir.file("music");
    const std::string args = "D 2,4 --format wav --mode burst --overwrite --out '" + folder + "'";
    ASSERT_EQ(3, rip(args)) << err;
    const std::string loud = out;
    const size_t summaryAt = loud.find("0 of 2 tracks accurate");
    ASSERT_NE(std::string::npos, summaryAt) << loud;
    const std::string summary = loud.substr(summaryAt, loud.find('\n', summaryAt) + 1 - summaryAt);
    const size_t track4At = loud.find("track  4");
    ASSERT_LT(track4At, summaryAt) << loud;

    EXPECT_EQ(3, rip(args + " --quiet")) << "the exit status stays";
    EXPECT_EQ(loud.substr(track4At, summaryAt - track4At) + summary, out)
        << "only the track that went wrong and the summary";
    EXPECT_EQ("", err) << "no progress, no notices";
    ASSERT_EQ(0, rip("D 2 --format wav --mode burst --overwrite --quiet --out '" + folder + "'")) << err;
    EXPECT_EQ(0u, out.find("0 of 1 tracks accurate")) << out;
    EXPECT_EQ(1u, count(out, "\n")) << out;
    EXPECT_EQ("", err);

    ASSERT_EQ(3, rip(args + " --json")) << err;
    const auto doc = nlohmann::json::parse(out); // one document, nothing else on stdout
    EXPECT_EQ(3, doc["exit_status"]);
    char freedb[9];
    std::snprintf(freedb, sizeof freedb, "%08x", discgen::freedbDiscId(disc.trackStart, disc.leadout));
    EXPECT_EQ(freedb, doc["disc"]["freedb_id"]);
    EXPECT_EQ(0u, doc["disc"]["accuraterip_id"].get<std::string>().find("dBAR-003-")) << doc["disc"];
    EXPECT_EQ("not asked", doc["databases"]["accuraterip"]["state"]) << "VELLORA_ACCURATERIP_URL=off";
    EXPECT_FALSE(doc["databases"]["accuraterip"]["reached"].get<bool>());
    const auto& tracks = doc["tracks"];
    ASSERT_EQ(2u, tracks.size()) << doc;
    for (int i : { 0, 1 }) {
        const auto& t = tracks[i];
        SCOPED_TRACE(t.dump());
        EXPECT_EQ(i ? 4 : 2, t["track"]);
        EXPECT_EQ(folder + (i ? "/Track 04.wav" : "/Track 02.wav"), t["file"]);
        EXPECT_EQ("done", t["status"]);
        EXPECT_EQ(i ? 1 : 0, t["unreadable_sectors"]);
        EXPECT_EQ("not checked", t["accuraterip"]["verdict"]);
        EXPECT_FALSE(t["verified"].get<bool>());
        EXPECT_TRUE(t["ctdb"].is_null());
        // The same checksum the track's line shows.
        std::string crc = t["copy_crc"];
        std::transform(crc.begin(), crc.end(), crc.begin(), ::toupper);
        EXPECT_NE(std::string::npos, loud.find("copy CRC " + crc)) << loud;
    }
    EXPECT_EQ(summary, doc["summary"].get<std::string>() + "\n");
    EXPECT_EQ(folder + "/rip.log", doc["log"]);

    EXPECT_EQ(2, rip(args + " --json --replaygain"));
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, err.find("--json reports a verified rip")) << err;
}

// --keep-going: a track whose file cannot be written fails alone; the others are ripped and checked, and
// the end names the failure.
TEST_F(CliRip, KeepGoingRipsTheOtherTracksAndNamesTheFailure)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    fs::create_directories(folder);
    testsupport::writeFile(folder + "/Track 02.wav", "keep me");
    const std::string args = "D 2,4 --format wav --mode burst --out '" + folder + "'";
    EXPECT_EQ(1, rip(args)) << "without it, a verified rip proves all the tracks asked for or none";
    EXPECT_FALSE(fs::exists(folder + "/Track 04.wav"));

    ASSERT_EQ(1, rip(args + " --keep-going --json")) << err;
    EXPECT_NE(std::string::npos, err.find("a file exists already for 1 of the 2 tracks")) << err;
    EXPECT_NE(std::string::npos, err.find("track 2 failed; the other tracks are ripped (exit status 1)"))
        << err;
    EXPECT_EQ(7u, fs::file_size(folder + "/Track 02.wav"));
    EXPECT_EQ(44 + riptest::trackBytes(disc, 4).size(), fs::file_size(folder + "/Track 04.wav"));
    const auto doc = nlohmann::json::parse(out);
    EXPECT_EQ(1, doc["exit_status"]);
    ASSERT_EQ(1u, doc["tracks"].size());
    EXPECT_EQ(4, doc["tracks"][0]["track"]);
    EXPECT_EQ("done", doc["tracks"][0]["status"]);
    ASSERT_EQ(1u, doc["not_ripped"].size()) << doc;
    EXPECT_EQ(2, doc["not_ripped"][0]["track"]);

    // The plain rip (ReplayGain) says the same.
    fs::remove(folder + "/Track 04.wav");
    EXPECT_EQ(
        1, rip(args.substr(0, args.find(" --mode")) + " --replaygain --keep-going --out '" + folder + "'"))
        << err;
    EXPECT_NE(std::string::npos, err.find("track 2 failed; the other tracks are ripped")) << err;
    EXPECT_TRUE(fs::exists(folder + "/Track 04.wav"));
}

// --skip-existing: the complete files of an earlier rip stay, the missing tracks are ripped, a file cut
// short is refused unless --overwrite replaces it; the earlier log and cue sheet stay.
TEST_F(CliRip, SkipExistingRipsOnlyTheMissingTracks)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    const std::string args = "D all --format flac --mode burst --out '" + folder + "'";
    ASSERT_EQ(0, rip(args)) << err;
    const std::string track1 = folder + "/Track 01.flac", track2 = folder + "/Track 02.flac",
                      track4 = folder + "/Track 04.flac";
    const auto firstLog = readFile(folder + "/rip.log"), firstCue = readFile(folder + "/rip.cue");

    // Without it: one line that says how many files are there and how to go on; nothing is touched.
    EXPECT_EQ(1, rip(args)) << err;
    EXPECT_EQ(1u, count(err, "exists already")) << err;
    EXPECT_NE(std::string::npos,
        err.find("a file exists already for 3 of the 3 tracks in " + folder
            + "; --skip-existing rips only the missing ones, --overwrite replaces them\n"))
        << err;

    EXPECT_EQ(0, rip(args + " --skip-existing")) << err;
    EXPECT_NE(std::string::npos, err.find("nothing to rip")) << err;

    const auto whole4 = readFile(track4);
    fs::remove(track2);
    testsupport::writeFile(track4, std::string(whole4.begin(), whole4.begin() + whole4.size() / 2));
    const auto before1 = fs::last_write_time(track1);
    EXPECT_EQ(1, rip(args + " --skip-existing")) << err;
    EXPECT_NE(std::string::npos, err.find(track4 + " is not complete: ")) << err;
    EXPECT_NE(std::string::npos, err.find("(--overwrite replaces it)")) << err;
    EXPECT_FALSE(fs::exists(track2)) << "a verified rip rips all it was asked for, or nothing";

    ASSERT_EQ(0, rip(args + " --skip-existing --overwrite --json")) << err;
    const auto doc = nlohmann::json::parse(out);
    ASSERT_EQ(2u, doc["tracks"].size()) << doc;
    EXPECT_EQ(2, doc["tracks"][0]["track"]);
    EXPECT_EQ(4, doc["tracks"][1]["track"]);
    EXPECT_EQ(folder + "/rip-2.log", doc["log"]) << "this run's log beside the first one";
    EXPECT_EQ(whole4, readFile(track4)) << "the same bytes as the first rip";
    EXPECT_TRUE(fs::exists(track2));
    EXPECT_EQ(before1, fs::last_write_time(track1)) << "a complete file is left as it is";
    EXPECT_EQ(firstLog, readFile(folder + "/rip.log"));
    EXPECT_EQ(firstCue, readFile(folder + "/rip.cue"));

    EXPECT_EQ(2, rip(args + " --skip-existing --replaygain"));
}

// Defaults from vellora-cli.conf (or --config FILE): the file's options for every verb and for [rip], the
// command line's own winning, and a file that cannot be read naming the line.
TEST_F(CliRip, DefaultsComeFromTheConfigFile)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    fs::create_directories(dir.file("config/vellora"));
    testsupport::writeFile(dir.file("config/vellora/vellora-cli.conf"),
        "# every verb that has it\nquiet = yes\n\n[rip]\n  format = wav \n--mode=burst\nout = " + folder
            + "\n[lookup]\nrelease = 2\n");
    ASSERT_EQ(0, rip("D 2")) << err;
    EXPECT_EQ("", err) << "quiet";
    EXPECT_EQ(0u, out.find("0 of 1 tracks accurate")) << out;
    EXPECT_NE(std::string::npos, readText(folder + "/rip.log").find("burst"));
    EXPECT_TRUE(fs::exists(folder + "/Track 02.wav"));
    ASSERT_EQ(0, rip("D 2 --format flac --skip-existing")) << err;
    EXPECT_TRUE(fs::exists(folder + "/Track 02.flac")) << "the command line wins";

    // --config names another file; the default one is not read then.
    testsupport::writeFile(dir.file("other.conf"), "[rip]\nformat = flac\nout = " + dir.file("other") + "\n");
    ASSERT_EQ(0, rip("D 4 --config '" + dir.file("other.conf") + "' --mode burst")) << err;
    EXPECT_TRUE(fs::exists(dir.file("other/Track 04.flac")));
    EXPECT_NE(std::string::npos, err.find("not tagged")) << "not quiet: " << err;

    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "[nonsense]\n", "other.conf:1: \"[nonsense]\" names no verb" },
        { "quiet = yes\n[rip]\nbogus = 1\n", "other.conf:3: rip has no option --bogus" },
        { "[rip]\nquiet = maybe\n", "other.conf:2: quiet takes yes or no" },
        { "[rip]\nformat flac\n", "other.conf:2: expected \"option = value\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::writeFile(dir.file("other.conf"), c.text);
        EXPECT_EQ(2, rip("D 4 --config '" + dir.file("other.conf") + "'"));
        EXPECT_NE(std::string::npos, err.find(c.message)) << err;
    }
    EXPECT_EQ(2, rip("D 4 --config '" + dir.file("absent.conf") + "'"));
    EXPECT_NE(std::string::npos, err.find("absent.conf: cannot be read")) << err;
    EXPECT_EQ(2, rip("D 4 --config"));

    // Without XDG_CONFIG_HOME, the file lives under HOME; the verb's own lines win over those for every
    // verb, and a verb without the options reads past them.
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", dir.file("home"));
    fs::create_directories(dir.file("home/.config/vellora"));
    testsupport::writeFile(dir.file("home/.config/vellora/vellora-cli.conf"),
        "quiet = yes\nformat = nonsense\n[rip]\nout = ~/ripped\nformat = wav\nmode = burst\nquiet = no\n"
        "[play]\nseconds = 1\n");
    ASSERT_EQ(0, rip("D 4")) << err;
    EXPECT_TRUE(fs::exists(dir.file("home/ripped/Track 04.wav")));
    EXPECT_NE(std::string::npos, err.find("not tagged")) << "the verb's own lines win: " << err;
    EXPECT_EQ(0, testsupport::run(cli() + " toc D > /dev/null"));
}

#ifndef _WIN32 // a link and a FIFO in the way; a child process interrupted with SIGINT
TEST_F(CliRip, OutputsThatAreNoRegularFileAreRefused)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    fs::create_directories(folder);
    fs::create_symlink(dir.file("elsewhere"), folder + "/Track 02.wav");
    ASSERT_EQ(0, ::mkfifo((folder + "/Track 04.wav").c_str(), 0600));
    for (const char* overwrite : { "", " --overwrite" }) {
        SCOPED_TRACE(overwrite);
        // A FIFO without a reader would block a plain open for ever; the test's timeout would show it.
        EXPECT_EQ(1, rip("D 2,4 --format wav --out '" + folder + "'" + overwrite)) << err;
        EXPECT_FALSE(fs::exists(dir.file("elsewhere"))) << "nothing is created through the link";
        if (*overwrite) {
            EXPECT_NE(std::string::npos, err.find("Track 02.wav: is a symbolic link")) << err;
            EXPECT_NE(std::string::npos, err.find("Track 04.wav: is a FIFO")) << err;
        }
    }
    EXPECT_TRUE(fs::is_symlink(folder + "/Track 02.wav"));
    EXPECT_TRUE(fs::is_fifo(folder + "/Track 04.wav"));
}

TEST_F(CliRip, CtrlCStopsTheRipAndSaysSo)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const std::string folder = dir.file("music");
    int errPipe[2];
    ASSERT_EQ(0, pipe(errPipe));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        if (const int devNull = open("/dev/null", O_WRONLY); devNull >= 0)
            dup2(devNull, STDOUT_FILENO); // the track lines are not this test's output
        close(errPipe[0]);
        close(errPipe[1]);
        const std::string program = cli();
        // One encoder: track 2 waits for track 1, so the stop must keep it from starting. The plain rip
        // (ReplayGain) shows per-track progress.
        execl(program.c_str(), program.c_str(), "rip", "D", "1,2", "--format", "mp3", "--jobs", "1", "--out",
            folder.c_str(), "--replaygain", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errPipe[1]);
    // Interrupt as soon as the first track reports progress: a minute of audio is far from done.
    std::string err;
    char chunk[256];
    bool signalled = false;
    for (ssize_t n; (n = read(errPipe[0], chunk, sizeof chunk)) > 0;) {
        err.append(chunk, static_cast<size_t>(n));
        if (!signalled && err.find("Track 01.mp3: 0%") != std::string::npos) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(signalled) << err;
    ASSERT_TRUE(WIFEXITED(status)) << "the process ended by itself, not by the signal";
    EXPECT_EQ(130, WEXITSTATUS(status));
    EXPECT_NE(std::string::npos, err.find("Track 01.mp3: cancelled")) << err;
    EXPECT_TRUE(fs::exists(folder + "/Track 01.mp3")) << "what was ripped stays";
    EXPECT_FALSE(fs::exists(folder + "/Track 02.mp3")) << "the run stops";
}
#endif

} // namespace
