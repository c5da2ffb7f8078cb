// vellora-cli play, run as a user runs it, with the null sound device (real-time pace).
#include "discgen.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;
using Clock = std::chrono::steady_clock;

std::string cli()
{
    // An unset VELLORA_TEST_BIN leaves getenv with null, and the binary is then looked for as
    // ./vellora-cli.
    const char* bin = std::getenv("VELLORA_TEST_BIN");
    return std::string(bin ? bin : ".") + "/vellora-cli";
}

class CliPlay : public ::testing::Test {
protected:
    // The skip comes before the image is written, so non-Linux runs create no disc.
    void SetUp() override
    {
        VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections, timeout)");
        // Track 1: 20 seconds, 2: one second, 3: data.
        disc = discgen::writeImage(
            dir.file("disc"), "disc", { { Kind::Audio, 1500 }, { Kind::Audio, 75 }, { Kind::Mode1, 50 } });
    }
    // Runs the verb (with a prefix such as "timeout ..."); stdout and stderr land in out and err.
    int play(const std::string& args, const std::string& prefix = "")
    {
        // The output paths are single-quoted so the shell takes each as one word. The returned
        // status is the one the tests compare with exit codes 0, 1, 2 and 130.
        const int status = testsupport::run(prefix + cli() + " play " + args + " >'" + dir.file("stdout")
            + "' 2>'" + dir.file("stderr") + "'");
        // Bytes are copied into the string as they are, with no decoding.
        auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
        out = text(testsupport::readFile(dir.file("stdout")));
        err = text(testsupport::readFile(dir.file("stderr")));
        return status;
    }

    // Declared first, this member sets VELLORA_AUDIO before the other members are built and
    // restores it last.
    ScopedEnv backend { "VELLORA_AUDIO", "null" };
    ScopedTempDir dir;
    discgen::Image disc;
    std::string out, err;
};

TEST_F(CliPlay, PlaysForTheGivenSecondsShowingThePosition)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    const auto start = Clock::now();
    ASSERT_EQ(0, play("d 1 --seconds 2")) << err;
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
    // Position 0 means the output starts with this line; "0:0" matches any first report under ten
    // seconds.
    EXPECT_EQ(0u, out.find("Track 01  0:0")) << out;
    // 1500 sectors at 75 per second make 20 seconds, hence " / 0:20".
    EXPECT_NE(std::string::npos, out.find(" / 0:20\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Track 01  0:04 / 0:20\n"))
        << "reports lead the sound by the queue";
    EXPECT_NE(std::string::npos, out.find("time up\n")) << out;
}

TEST_F(CliPlay, PlaysAShortTrackToItsEnd)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    // The "D:" spelling of the drive is accepted too; track 2's 75 sectors last one second.
    ASSERT_EQ(0, play("D: 2")) << err;
    EXPECT_NE(std::string::npos, out.find("end of track\n")) << out;
}

TEST_F(CliPlay, CtrlCStops)
{
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    // timeout sends SIGINT after one second, and --preserve-status passes on the child's status:
    // 128 + 2 = 130.
    EXPECT_EQ(130, play("D 1", "timeout --preserve-status -s INT 1 "));
    EXPECT_NE(std::string::npos, out.find("stopped\n")) << out;
}

TEST_F(CliPlay, RefusesWhatCannotBePlayed)
{
    struct Case {
        const char* drives;
        const char* args;
        int status;
        const char* message;
    };
    const std::string cue = "D=" + disc.cue;
    // Status 1 is for a disc or track that cannot be played; status 2 is for arguments the verb
    // cannot parse.
    const Case cases[] = {
        { cue.c_str(), "D 4", 1, "the disc has no track 4 (tracks 1-3)" },
        { cue.c_str(), "D 3", 1, "track 3 is a data track" },
        { "D=/nowhere/disc.cue", "D 1", 1, "drive D: holds no readable disc" },
        { cue.c_str(), "D", 2, "usage: vellora-cli play" },
        { cue.c_str(), "D 0", 2, "usage: vellora-cli play" },
        { cue.c_str(), "D 1 --seconds", 2, "usage: vellora-cli play" },
        { cue.c_str(), "D 1 --seconds x", 2, "usage: vellora-cli play" },
        { cue.c_str(), "1 1", 2, "usage: vellora-cli play" },
    };
    for (const auto& c : cases) {
        // Built inside the loop, so each case's drive mapping is undone before the next case.
        ScopedEnv drives("VELLORA_DRIVES", c.drives);
        EXPECT_EQ(c.status, play(c.args)) << c.args;
        EXPECT_NE(std::string::npos, err.find(c.message)) << c.args << ": " << err;
    }
}

} // namespace
