// vellora-cli as a user meets it first: --help, help VERB, --version, usage errors, colours.
#include "discgen.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;
namespace fs = std::filesystem;

std::string cli()
{
    const char* bin = std::getenv("VELLORA_TEST_BIN");
    // VELLORA_TEST_BIN names the folder of the built programs. Without it, the folder of the
    // running test executable is found through /proc/self/exe.
    const fs::path folder = bin ? fs::path(bin) : fs::read_symlink("/proc/self/exe").parent_path();
    return (folder / "vellora-cli").string();
}

struct Outcome {
    // Holds what testsupport::run returns; the tests compare it with the exit codes 0 and 2.
    int status;
    std::string out, err;
};

class CliConventions : public ::testing::Test {
protected:
    Outcome run(const std::string& args)
    {
        // The args are pasted unquoted into a shell command, so the shell splits them into words.
        // Both output files in the temp folder are overwritten on each run.
        const int status = testsupport::run(
            cli() + " " + args + " >'" + dir.file("stdout") + "' 2>'" + dir.file("stderr") + "'");
        return { status, text(dir.file("stdout")), text(dir.file("stderr")) };
    }

    static std::string text(const std::string& path)
    {
        const auto bytes = testsupport::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // The verbs the overview lists, from its "Verbs:" block.
    std::vector<std::string> listedVerbs()
    {
        // Verbs are read from the lines after "Verbs:" up to the first blank line, taking each
        // from column 2 to the next space. For example, "  rip  Rip tracks" gives "rip".
        std::istringstream in(run("--help").out);
        std::vector<std::string> verbs;
        bool inBlock = false;
        for (std::string line; std::getline(in, line);) {
            if (line == "Verbs:")
                inBlock = true;
            else if (line.empty())
                inBlock = false;
            else if (inBlock)
                verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
        return verbs;
    }

    ScopedTempDir dir;
    // Every test runs with VELLORA_DRIVES set empty, so no drive setting from the outer
    // environment reaches the commands.
    ScopedEnv noDrives { "VELLORA_DRIVES", "" };
};

size_t lines(const std::string& text)
{
    // Counts newline characters, so a one-line message ending in a newline gives 1.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(CliConventions, HelpAndVersionGoToStdoutAndSucceed)
{
    struct Case {
        const char* args;
        const char* starts;
    };
    const Case cases[] = {
        { "--help", "usage: vellora-cli VERB" },
        { "-h", "usage: vellora-cli VERB" },
        { "help", "usage: vellora-cli VERB" },
        { "help rip", "usage: vellora-cli rip LETTER TRACKS" },
        { "rip --help", "usage: vellora-cli rip LETTER TRACKS" },
        { "toc D -h", "usage: vellora-cli toc LETTER" },
        { "help exit-status", "  0 " },
        { "--version", "vellora-cli (Vellora) " VELLORA_VERSION "\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = run(c.args);
        EXPECT_EQ(0, o.status);
        // rfind with position 0 equals 0 only when the output starts with the expected text. The
        // version case therefore also requires a newline right after the version.
        EXPECT_EQ(0u, o.out.rfind(c.starts, 0)) << o.out;
        EXPECT_EQ("", o.err);
    }
}

TEST_F(CliConventions, UsageErrorsAreOneLineOnStderrWithStatus2)
{
    struct Case {
        std::string args;
        std::string says;
    };
    std::vector<Case> cases = {
        { "", "--help" },
        { "bogus", "unknown verb \"bogus\"" },
        { "--bogus", "unknown option \"--bogus\"" },
        { "help nothing", "unknown verb or topic" },
        { "help rip toc", "usage: vellora-cli help" },
        { "rip D", "usage: vellora-cli rip LETTER TRACKS" },
        { "lookup D --server", "--server needs a value" },
        { "lookup D --release x", "--release takes a number" },
        { "rip D 1 --format wav --out o --mode fast", "--mode fast: takes burst, secure or verify" },
    };
    // Every verb refuses an option it does not know, and says where its help is.
    for (const std::string& verb : listedVerbs())
        cases.push_back({ verb + " --no-such-option", "help " + verb });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = run(c.args);
        EXPECT_EQ(2, o.status);
        EXPECT_EQ("", o.out);
        EXPECT_EQ(1u, lines(o.err)) << o.err;
        EXPECT_NE(std::string::npos, o.err.find(c.says)) << o.err;
        EXPECT_NE(std::string::npos, o.err.find("help")) << o.err;
    }
}

// The listed verbs and the help files are the same set, and every verb's help has a synopsis and a summary.
TEST_F(CliConventions, EveryVerbHasItsHelpFile)
{
    const char* source = std::getenv("VELLORA_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    std::set<std::string> files;
    // Each help file's name without its extension must match a verb from the overview.
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "cli/help/verbs"))
        files.insert(entry.path().stem().string());
    const std::vector<std::string> verbs = listedVerbs();
    EXPECT_EQ(files, std::set<std::string>(verbs.begin(), verbs.end()));
    for (const std::string& verb : verbs) {
        SCOPED_TRACE(verb);
        const Outcome o = run("help " + verb);
        EXPECT_EQ(0, o.status);
        std::istringstream in(o.out);
        std::string synopsis, summary;
        // The first line must be the verb's synopsis and the second a non-empty summary.
        std::getline(in, synopsis);
        std::getline(in, summary);
        EXPECT_EQ(0u, synopsis.rfind("usage: vellora-cli " + verb, 0));
        EXPECT_FALSE(summary.empty());
    }
}

// The desktop program answers --help and --version without a display, and refuses what Qt leaves over.
TEST_F(CliConventions, DesktopProgramCommandLine)
{
    // The desktop program is looked for beside vellora-cli, and the test is skipped when it is
    // absent.
    const std::string program = fs::path(cli()).parent_path() / "Vellora";
    if (!fs::exists(program))
        GTEST_SKIP() << "built without the GUI";
    struct Case {
        const char* args;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        { "--version", 0, "Vellora " VELLORA_VERSION "\n", "" },
        { "--help", 0, "usage: vellora", "" },
        { "-platform offscreen --bogus", 2, "",
            "vellora: unknown option \"--bogus\" (more: vellora --help)\n" },
        { "-platform offscreen extra", 2, "",
            "vellora: unknown argument \"extra\" (more: vellora --help)\n" },
    };
    // As on a desktop session, so Qt has nothing to say about it.
    const std::string runtime = dir.file("runtime");
    fs::create_directory(runtime);
    // Permissions 0700, owner only, as a session's runtime folder has.
    fs::permissions(runtime, fs::perms::owner_all);
    ScopedEnv session("XDG_RUNTIME_DIR", runtime);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // env -u removes every display setting, so --help and --version must work with no display.
        // The error cases pass -platform offscreen themselves.
        const int status = testsupport::run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program
            + " " + c.args + " >'" + dir.file("stdout") + "' 2>'" + dir.file("stderr") + "'");
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(0u, text(dir.file("stdout")).rfind(c.out, 0)) << text(dir.file("stdout"));
        EXPECT_EQ(c.err, text(dir.file("stderr")));
    }
}

// The manual page and the completion read entries as "  TERM  text": a single blank after a long term
// would make the whole line the term.
TEST_F(CliConventions, HelpEntriesKeepTwoBlanksAfterTheTerm)
{
    const char* source = std::getenv("VELLORA_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    for (const char* folder : { "cli/help/verbs", "cli/help/topics" }) {
        for (const auto& entry : fs::directory_iterator(fs::path(source) / folder)) {
            std::istringstream in(text(entry.path().string()));
            bool examples = false;
            for (std::string line; std::getline(in, line);) {
                // A line not starting with a blank is a heading. Only the "Examples:" heading
                // turns skipping on, and any other heading turns it off; blank lines leave it as
                // it was.
                if (!line.empty() && line[0] != ' ')
                    examples = line == "Examples:";
                // Skips lines shorter than three characters, lines not indented by exactly two
                // blanks, and continuation lines indented further.
                if (examples || line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
                    continue;
                // The term runs from column 2 to the first double blank. Without one, the whole
                // rest of the line becomes the term and fails the count. For example, "  --out DIR
                // Write here" gives "--out DIR", with one blank.
                const std::string term = line.substr(2, line.find("  ", 2) - 2);
                EXPECT_LE(std::count(term.begin(), term.end(), ' '), 2) << entry.path() << ": " << line;
            }
        }
    }
}

// A rip's outcome is coloured on a terminal only: not in a pipe, not with NO_COLOR, not on TERM=dumb.
TEST_F(CliConventions, ColoursOnlyOnATerminalThatWantsThem)
{
    const discgen::Image disc
        = discgen::writeImage(dir.file("disc"), "disc", { { discgen::Kind::Audio, 30 } });
    ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    // The same output folder serves every case, with --overwrite passed each time.
    const std::string rip = cli() + " rip D 1 --format wav --overwrite --out '" + dir.file("out") + "'";
    struct Case {
        const char* env;
        bool terminal;
        bool coloured;
    };
    // An empty NO_COLOR still gets colour; only a non-empty value turns it off.
    const Case cases[] = {
        { "TERM=xterm", true, true },
        { "TERM=xterm NO_COLOR=1", true, false },
        { "TERM=xterm NO_COLOR=", true, true },
        { "TERM=dumb", true, false },
        { "TERM=xterm", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env) + (c.terminal ? " on a terminal" : " in a pipe"));
        const std::string command = std::string("env ") + c.env + " " + rip;
        // script(1) gives the program a terminal; its output lands in the typescript.
        const std::string shell = c.terminal
            ? "script -qec \"" + command + "\" '" + dir.file("typescript") + "' >/dev/null 2>&1"
            : command + " >'" + dir.file("typescript") + "' 2>&1";
        ASSERT_EQ(0, testsupport::run(shell));
        const std::string shown = text(dir.file("typescript"));
        EXPECT_NE(std::string::npos, shown.find("done")) << shown;
        // The green escape must come directly before "done".
        EXPECT_EQ(c.coloured, shown.find("\033[32mdone") != std::string::npos) << shown;
    }
}

} // namespace
