// `vellora-cli verify IMAGE`: an image rip of the demo disc (one FLAC file, as rippers keep them)
// checked against an AccurateRip server of our own on 127.0.0.1, and what damage or a wrong database
// entry does to the verdict and the exit status.
#include "audio_sink.h"
#include "ctdb_entries.h"
#include "loopback_server.h"
#include "tavik.h"
#include "test_support.h"
#include "verify/ctdb_lookup.h"
#include "verify/disc_ids.h"
#include "verify/track_checksums.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace vlr::verify;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

std::string le32(uint32_t v)
{
    return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
}

// The demo disc, what it reads as, its checksums and its image rip: made once for the suite.
struct Demo {
    ScopedTempDir dir;
    DiscLayout disc;
    std::vector<uint8_t> pcm;
    AccurateRipId id;
    std::vector<uint32_t> v1, v2;
};

class ImageVerify : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo = new Demo;
        const std::string bin = std::getenv("VELLORA_TEST_BIN");
        const std::string cue = demo->dir.file("vellora-demo.cue");
        ASSERT_EQ(0,
            testsupport::run(bin + "/vellora-discgen --demo " + demo->dir.path().string() + " > /dev/null"));
        readDisc(cue);
        demo->id = accurateRipId(demo->disc);
        for (size_t i = 0; i < demo->disc.tracks.size(); ++i) {
            const uint32_t sectors = trackSectors(demo->disc, i);
            TrackChecksums s(i == 0, i + 1 == demo->disc.tracks.size(), uint64_t { sectors } * 588);
            s.feed(demo->pcm.data() + size_t { demo->disc.tracks[i].start } * TVK_SECTOR_SIZE,
                size_t { sectors } * TVK_SECTOR_SIZE);
            demo->v1.push_back(s.arV1());
            demo->v2.push_back(s.arV2());
        }
        // The image rip: the demo's audio as one FLAC file under the same cue sheet.
        const std::string rip = demo->dir.file("rip");
        std::filesystem::create_directories(rip);
        auto sink = discgen::openSink(rip + "/demo.flac", discgen::Container::Flac, demo->pcm.size());
        sink->write(demo->pcm.data(), demo->pcm.size());
        sink->close();
        const std::string sheet = std::regex_replace(testsupport::readText(cue),
            std::regex("FILE \"vellora-demo.bin\" BINARY"), "FILE \"demo.flac\" WAVE");
        ASSERT_NE(std::string::npos, sheet.find("demo.flac"));
        testsupport::writeFile(rip + "/demo.cue", sheet);
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }

    // The demo's table of contents and every sector, through the reader component.
    static void readDisc(const std::string& cue)
    {
        ScopedEnv drives("VELLORA_DRIVES", "D=" + cue);
        I_TAVIKROM* rom = nullptr;
        ASSERT_EQ(1, TVK_CreateInstance(&rom));
        ASSERT_EQ(1, rom->Init());
        ASSERT_EQ(1, rom->OpenCDROM('D'));
        uint8_t toc[TVK_TOC_SIZE];
        ASSERT_EQ(1, rom->ReadTOC(toc, sizeof toc, 0));
        for (uint32_t n = toc[2]; n <= toc[3] + 1u; ++n) {
            const uint8_t* d = toc + 4 + 8 * (n - toc[2]);
            const uint32_t lba = uint32_t { d[4] } << 24 | d[5] << 16 | d[6] << 8 | d[7];
            if (n == toc[3] + 1u)
                demo->disc.leadout = lba;
            else
                demo->disc.tracks.push_back({ n, lba, (d[1] & 0x04) == 0 });
        }
        demo->pcm.resize(size_t { demo->disc.leadout } * TVK_SECTOR_SIZE);
        ASSERT_EQ(1, rom->ReadSectors(0, static_cast<int32_t>(demo->disc.leadout), demo->pcm.data()));
        TVK_DeleteInstance(rom);
    }

    void SetUp() override
    {
        ASSERT_TRUE(demo && !demo->pcm.empty());
        bin = std::getenv("VELLORA_TEST_BIN");
        // This test's own copy of the image rip, free to damage.
        std::filesystem::copy(demo->dir.file("rip"), dir.file("rip"));
        flacCue = dir.file("rip/demo.cue");
        server = std::make_unique<lookuptest::LoopbackServer>(
            lookuptest::httpHandler([this](const std::string& t) {
                if (t.rfind("/lookup2.php?", 0) == 0)
                    return lookuptest::HttpAnswer { 200, ctdbReply() };
                if (t != "/accuraterip/" + demo->id.path() || arUnknown)
                    return lookuptest::HttpAnswer { 404, "" };
                return lookuptest::HttpAnswer { 200, reply() };
            }));
        url = std::make_unique<ScopedEnv>(
            "VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(server->port()));
    }

    std::string reply() const
    {
        const AccurateRipId& id = demo->id;
        std::string body;
        for (const auto* s : { &demo->v1, &demo->v2 }) {
            body += static_cast<char>(s->size()) + le32(id.id1) + le32(id.id2) + le32(id.freedb);
            for (size_t i = 0; i < s->size(); ++i)
                body += std::string(1, 7) + le32((*s)[i] ^ (i == wrongTrack ? 1 : 0)) + le32(0);
        }
        return body;
    }

    // One CTDB entry of five submissions like the demo disc's image rip.
    static std::string ctdbReply()
    {
        const auto audio = audioTrackIndexes(demo->disc);
        std::vector<uint64_t> samples;
        for (size_t k : audio)
            samples.push_back(uint64_t { trackSectors(demo->disc, k) } * 588);
        const size_t from = size_t { demo->disc.tracks[audio.front()].start } * TVK_SECTOR_SIZE;
        const std::vector<uint8_t> pcm(demo->pcm.begin() + from, demo->pcm.end());
        return verifytest::ctdbReply(
            verifytest::ctdbEntry(1, verifytest::ctdbSums(pcm, samples), 5, ctdbToc(demo->disc)));
    }

    int cli(const std::string& args, const std::string& folder = ".")
    {
        const std::string outFile = dir.file("cli-output.txt");
        const int status = testsupport::run(
            "cd '" + folder + "' && " + bin + "/vellora-cli " + args + " > " + outFile + " 2>&1");
        output = testsupport::readText(outFile);
        return status;
    }

    static Demo* demo;
    ScopedTempDir dir;
    std::string bin, flacCue, output;
    std::atomic<size_t> wrongTrack { 99 }; // the server's thread reads it
    std::atomic<bool> arUnknown { false };
    std::unique_ptr<lookuptest::LoopbackServer> server;
    std::unique_ptr<ScopedEnv> url;
};

Demo* ImageVerify::demo = nullptr;

TEST_F(ImageVerify, FlacImageRipOfTheDemoDiscIsAccurate)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    const std::string log = dir.file("check.log");
    ASSERT_EQ(0, cli("verify " + flacCue + " --log " + log)) << output;
    const std::string n = std::to_string(demo->disc.tracks.size());
    EXPECT_NE(std::string::npos, output.find("all " + n + " tracks accurate")) << output;
    EXPECT_NE(std::string::npos, output.find("accurate (confidence 7 of 7), copy CRC")) << output;
    // The rip's own log format, naming the image as the drive's disc; nothing else is written.
    const std::string text = testsupport::readText(log);
    EXPECT_NE(std::string::npos, text.find("Drive:          Z: " + flacCue)) << text;
    EXPECT_NE(std::string::npos, text.find("AccurateRip   v1 ")) << text;
    EXPECT_NE(std::string::npos, text.find("Summary: all " + n + " tracks accurate")) << text;
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.file("rip")), {}))
        << "only the sheet, the FLAC and nothing more";

    // Without --log a check writes nothing at all, not even into the folder it is run from.
    wrongTrack = 1;
    const std::string here = dir.file("here");
    std::filesystem::create_directory(here);
    EXPECT_EQ(4, cli("verify " + flacCue, here)) << output;
    EXPECT_NE(std::string::npos, output.find("NOT accurate")) << output;
    EXPECT_TRUE(std::filesystem::is_empty(here));
}

// A disc AccurateRip does not know: CTDB's word on every track, and the check counts as verified.
TEST_F(ImageVerify, CtdbConfirmsWhatAccurateRipDoesNotKnow)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    arUnknown = true;
    ScopedEnv ctdb("VELLORA_CTDB_URL", "http://127.0.0.1:" + std::to_string(server->port()));
    const std::string log = dir.file("check.log");
    ASSERT_EQ(0, cli("verify " + flacCue + " --log " + log)) << output;
    const size_t n = audioTrackIndexes(demo->disc).size();
    size_t lines = 0;
    for (size_t at = 0; (at = output.find("CTDB: accurate (confidence 5 of 5)\n", at)) != std::string::npos;
         ++at)
        ++lines;
    EXPECT_EQ(lines, n) << output;
    const std::string verified = std::to_string(n) + " of " + std::to_string(n) + " tracks verified";
    EXPECT_NE(output.find("CTDB: accurate (confidence 5 of 5), " + std::to_string(n) + " of "
                  + std::to_string(n) + " tracks; " + verified),
        std::string::npos)
        << output;
    EXPECT_NE(testsupport::readText(log).find(verified), std::string::npos);
}

TEST_F(ImageVerify, DamagedFlacIsUnreadableNotAccurate)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    auto bytes = testsupport::readFile(dir.file("rip/demo.flac"));
    bytes[bytes.size() / 2] ^= 0x5A;
    testsupport::writeFile(dir.file("rip/demo.flac"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(3, cli("verify " + flacCue)) << output;
    EXPECT_NE(std::string::npos, output.find("unreadable")) << output;
}

TEST_F(ImageVerify, RefusalsAndTheirStatus)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    EXPECT_EQ(2, cli("verify"));
    EXPECT_EQ(2, cli("verify " + flacCue + " --bogus"));
    EXPECT_EQ(1, cli("verify " + dir.file("absent.cue"))) << output;
    EXPECT_NE(std::string::npos, output.find("absent.cue")) << output;
    EXPECT_EQ(1, cli("verify " + dir.file("rip/demo.flac"))) << output;
    EXPECT_NE(std::string::npos, output.find(".cue or .toc expected")) << output;
}

// A database that cannot be asked says why once, in the summary, not only "not checked" per track.
TEST_F(ImageVerify, UnreachableDatabaseSaysWhyOnce)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    int closedPort = 0;
    {
        lookuptest::LoopbackServer gone([](lookuptest::Connection&) {});
        closedPort = gone.port();
    }
    ScopedEnv nobody("VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(closedPort));
    EXPECT_EQ(0, cli("verify " + flacCue)) << output;
    const std::string why = "AccurateRip database not reachable: ";
    ASSERT_NE(std::string::npos, output.find(why)) << output;
    EXPECT_EQ(output.find(why), output.rfind(why)) << output;

    // An answer that is no database entry is told apart from no answer.
    lookuptest::LoopbackServer failing(lookuptest::httpHandler([](const std::string&) {
        return lookuptest::HttpAnswer { 500, "" };
    }));
    ScopedEnv broken("VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(failing.port()));
    EXPECT_EQ(0, cli("verify " + flacCue)) << output;
    EXPECT_NE(std::string::npos, output.find("AccurateRip database answer unusable: server answered HTTP"))
        << output;
}

// --json: a script tells a verified track from a database that was not reached, and an answer that is no
// entry from no answer at all; the exit status is the same in each case.
TEST_F(ImageVerify, JsonTellsVerifiedFromNotReached)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    // --quiet too: with stderr in the same file, nothing but the document may come out.
    ASSERT_EQ(0, cli("verify " + flacCue + " --json --quiet")) << output;
    auto doc = nlohmann::json::parse(output);
    EXPECT_EQ(demo->id.name(), doc["disc"]["accuraterip_id"]);
    EXPECT_EQ("found", doc["databases"]["accuraterip"]["state"]);
    EXPECT_TRUE(doc["databases"]["accuraterip"]["reached"].get<bool>());
    EXPECT_EQ("not asked", doc["databases"]["ctdb"]["state"]);
    const auto audio = audioTrackIndexes(demo->disc);
    ASSERT_EQ(audio.size(), doc["tracks"].size());
    for (size_t i = 0; i < audio.size(); ++i) {
        const auto& t = doc["tracks"][i];
        SCOPED_TRACE(t.dump());
        EXPECT_EQ(demo->disc.tracks[audio[i]].number, t["track"]);
        EXPECT_EQ(flacCue, t["file"]);
        EXPECT_TRUE(t["verified"].get<bool>());
        EXPECT_EQ("accurate", t["accuraterip"]["verdict"]);
        EXPECT_EQ(7, t["accuraterip"]["confidence"]);
        char v1[9];
        std::snprintf(v1, sizeof v1, "%08x", demo->v1[audio[i]]);
        EXPECT_EQ(v1, t["accuraterip"]["v1"]);
    }

    int closedPort = 0;
    {
        lookuptest::LoopbackServer gone([](lookuptest::Connection&) {});
        closedPort = gone.port();
    }
    lookuptest::LoopbackServer failing(lookuptest::httpHandler([](const std::string&) {
        return lookuptest::HttpAnswer { 500, "" };
    }));
    struct Case {
        int port;
        const char* state;
        bool reached;
    };
    for (const Case& c :
        { Case { closedPort, "unreachable", false }, Case { failing.port(), "unusable", true } }) {
        SCOPED_TRACE(c.state);
        ScopedEnv url2("VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(c.port));
        ASSERT_EQ(0, cli("verify " + flacCue + " --json --quiet")) << output;
        doc = nlohmann::json::parse(output);
        EXPECT_EQ(0, doc["exit_status"]);
        const auto& ar = doc["databases"]["accuraterip"];
        EXPECT_EQ(c.state, ar["state"]) << ar;
        EXPECT_EQ(c.reached, ar["reached"].get<bool>()) << ar;
        EXPECT_FALSE(ar["error"].get<std::string>().empty()) << ar;
        for (const auto& t : doc["tracks"]) {
            EXPECT_FALSE(t["verified"].get<bool>()) << t;
            EXPECT_EQ("not checked", t["accuraterip"]["verdict"]) << t;
        }
    }
}

#ifndef _WIN32 // a child process interrupted with SIGINT
// Ctrl-C while the database keeps silent: the wait hears it, the check ends as stopped (exit 130), not
// as done once the server is given up on.
TEST_F(ImageVerify, CtrlCWhileTheDatabaseIsSilentStopsTheCheck)
{
    std::atomic<bool> asked { false };
    lookuptest::LoopbackServer silent([&](lookuptest::Connection& c) {
        c.readLine();
        asked = true;
        c.waitForClose();
    });
    ScopedEnv url2("VELLORA_ACCURATERIP_URL", "http://127.0.0.1:" + std::to_string(silent.port()));
    int outPipe[2];
    ASSERT_EQ(0, pipe(outPipe));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(outPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        const std::string program = bin + "/vellora-cli";
        execl(program.c_str(), program.c_str(), "verify", flacCue.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outPipe[1]);
    // Interrupt once every track is read and the server has the request, and the reading's threads
    // have ended (the program and the lookup are left): only the answer is awaited then. ThreadSanitizer
    // keeps a thread of its own in the program.
#if defined(__SANITIZE_THREAD__)
    constexpr int waiting = 3;
#else
    constexpr int waiting = 2;
#endif
    auto threads = [child] {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Threads:", 0) == 0)
                return std::stoi(line.substr(8));
        return 0;
    };
    std::string text;
    char chunk[256];
    bool signalled = false;
    for (;;) {
        pollfd readable { outPipe[0], POLLIN, 0 };
        if (::poll(&readable, 1, 50) > 0) {
            const ssize_t n = read(outPipe[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        if (!signalled && asked && text.find("demo.cue: 100%") != std::string::npos && threads() == waiting) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(outPipe[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(signalled) << text;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (no handler held it)\n"
                                   << text;
    EXPECT_EQ(130, WEXITSTATUS(status)) << text;
    EXPECT_NE(std::string::npos, text.find("cancelled")) << text;
}
#endif

} // namespace

// libcdio cannot open a sheet over FLAC audio; the catalogue number and ISRCs it holds still reach the
// rip's cue sheet, also when the sheet has no titles (so no CD-Text record carries them).
TEST_F(ImageVerify, CodesOfAFlacImageReachTheRipsCueSheet)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    std::string sheet = testsupport::readText(flacCue);
    sheet = std::regex_replace(sheet, std::regex("(PERFORMER|TITLE) [^\n]*\n"), "");
    sheet = std::regex_replace(sheet, std::regex("FILE "), "CATALOG 0123456789012\nFILE ");
    sheet = std::regex_replace(sheet, std::regex("(TRACK 02 AUDIO\r?\n)"), "$1    ISRC USABC1234567\n");
    testsupport::writeFile(flacCue, sheet);
    ScopedEnv drives("VELLORA_DRIVES", "D=" + flacCue);
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    const std::string out = dir.file("out");
    ASSERT_EQ(0, cli("rip D 1-2 --format wav --mode burst --offline --out " + out)) << output;
    const std::string cue = testsupport::readText(out + "/rip.cue");
    EXPECT_NE(std::string::npos, cue.find("CATALOG 0123456789012\n")) << cue;
    const size_t track2 = cue.find("TRACK 02 AUDIO");
    ASSERT_NE(std::string::npos, track2) << cue;
    EXPECT_NE(std::string::npos, cue.find("ISRC USABC1234567", track2)) << cue;
    EXPECT_EQ(std::string::npos, cue.rfind("ISRC", track2)) << "track 1 has none: " << cue;
}
