// The lookup exports of the built VLR_DLL, its private notifier export, and the CLI's lookup verb.
#include "lookup_fixture.h"
#include "vlr_dll_private.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>

using namespace lookuptest;

namespace {

// Records the captions given to the version notifier; the check runs on a thread of its own, so
// the test waits on shown until one arrives.
struct Announcements {
    std::mutex lock;
    std::condition_variable shown;
    std::vector<std::string> captions;
};

// The notifier's shape: a caption, a second text left unused here, and the context given to
// VLRDLL_SetVersionNotifier, here an Announcements.
void VLRCALL announce(const char* caption, const char*, void* context)
{
    auto* a = static_cast<Announcements*>(context);
    // The lock is needed because the test thread reads captions while the check's thread may be
    // appending.
    std::lock_guard guard(a->lock);
    a->captions.emplace_back(caption);
    a->shown.notify_all();
}

class LookupExports : public DiscAndStore {
protected:
    void SetUp() override
    {
        DiscAndStore::SetUp();
        // 1 means the engine started; each test begins with a running engine, and TearDown stops
        // it.
        ASSERT_EQ(1, VLRDLL_OnInit());
    }
    void TearDown() override { VLRDLL_OnExit(); }

    // Runs vellora-cli with the test's drives and store; its exit code, and its output in `out`.
    int cli(const std::string& arguments, std::string& out)
    {
        const std::string file = store_.file("cli-output.txt");
        // Runs through the shell with stdout redirected to a file in the test's store and stderr
        // discarded; VELLORA_TEST_BIN must be set to the directory holding vellora-cli.
        const int code = testsupport::run(std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli "
            + arguments + " >" + file + " 2>/dev/null");
        const auto bytes = testsupport::readFile(file);
        out.assign(bytes.begin(), bytes.end());
#ifdef _WIN32
        std::erase(out, '\r'); // the program's output is text: lines end in CR LF there
#endif
        return code;
    }
};

TEST_F(LookupExports, TitlesThroughTheEngineExport)
{
    fileInStore("rock", fixture("three_tracks.xmcd"));
    // A nonzero return means the lookup was started; the titles arrive later through
    // Deliveries::callback.
    ASSERT_NE(0u, VLRDLL_CheckFreeCDDB('D', &Deliveries::callback));
    ASSERT_TRUE(Deliveries::instance().waitFor(1));
    // Slot 1 carries the fixture's second title, the one the xmcd reader joins from two lines.
    EXPECT_EQ("A title split over two lines of the entry, which the reader joins",
        Deliveries::instance().list()[0].slots[1]);

    VLRDLL_OnExit();
    // A stopped engine does not take the request and returns 0.
    EXPECT_EQ(0u, VLRDLL_CheckFreeCDDB('D', &Deliveries::callback)) << "the engine is stopped";
    // Restarted so that TearDown's VLRDLL_OnExit again finds a running engine.
    ASSERT_EQ(1, VLRDLL_OnInit());
}

TEST_F(LookupExports, VersionAnnouncementReachesTheInstalledNotifier)
{
    LoopbackServer server(httpHandler([](const std::string&) -> HttpAnswer {
        // The second line of this body, News, is what the notifier must receive as its caption.
        return { 200, "2.0\nNews\nText\n" };
    }));
    // Points the version check at the loopback server for the scope of this test.
    testsupport::ScopedEnv host("VELLORA_VERSION_HOST", "127.0.0.1:" + std::to_string(server.port()));
    Announcements a;
    VLRDLL_SetVersionNotifier(&announce, &a);
    ASSERT_NE(0u, VLRDLL_CheckNewVersion());
    {
        std::unique_lock guard(a.lock);
        ASSERT_TRUE(a.shown.wait_for(guard, std::chrono::seconds(10), [&] { return !a.captions.empty(); }));
    }
    VLRDLL_OnExit(); // waits for the check's thread
    // Cleared only after VLRDLL_OnExit has joined the check's thread, so announce cannot run with
    // a context that has gone.
    VLRDLL_SetVersionNotifier(nullptr, nullptr);
    // One check, one announcement: exactly one caption.
    EXPECT_EQ(std::vector<std::string> { "News" }, a.captions);
    ASSERT_EQ(1, VLRDLL_OnInit());
}

TEST_F(LookupExports, CliSaysWhereTheTitlesCameFrom)
{
    std::string out;
    fileInStore("rock", fixture("three_tracks.xmcd"));
    // --cddb limits the lookup to the store and the CDDB server; exit code 0 means titles were
    // found.
    ASSERT_EQ(0, cli("lookup D --cddb", out));
    EXPECT_EQ("disc 0f001d03, 3 tracks: titles from the local store (category rock)\n"
              "  1  Opening\n"
              "  2  A title split over two lines of the entry, which the reader joins\n"
              "  3  Café Finale\n",
        out);

    // With the store's entry gone, the titles must now come from the server.
    std::filesystem::remove_all(store_.path() / "rock");
    CddbpAnswers answers;
    answers.query = "200 folk 0f001d03 x\r\n";
    answers.read = "210 folk 0f001d03\r\nTTITLE0=Served\r\n.\r\n";
    LoopbackServer server(cddbpHandler(answers));
    const std::string named = " --server 127.0.0.1:" + std::to_string(server.port());
    // A lowercase drive letter with a colon names the same drive D.
    ASSERT_EQ(0, cli("lookup d:" + named, out));
    EXPECT_EQ("disc 0f001d03, 3 tracks: titles from the CDDB server (category folk)\n"
              "  1  Served\n  2  \n  3  \n",
        out);
    // The entry the server sent is filed in the store under its category, folk.
    EXPECT_TRUE(std::filesystem::exists(storeFile("folk")));

    std::filesystem::remove_all(store_.path() / "folk");
    CddbpAnswers none;
    none.query = "202 No match\r\n";
    LoopbackServer empty(cddbpHandler(none));
    // Exit code 1 when neither the store nor the server has the disc.
    EXPECT_EQ(1, cli("lookup D --server 127.0.0.1:" + std::to_string(empty.port()), out));
    EXPECT_EQ("disc 0f001d03, 3 tracks: not found in the local store nor on the CDDB server\n", out);

    // Without --cddb every source is asked, as a rip asks them: the store's whole entry.
    fileInStore("rock", fixture("three_tracks.xmcd"));
    ASSERT_EQ(0, cli("lookup D", out));
    // find returning 0 means the report begins with the source, album and artist lines.
    EXPECT_EQ(0u, out.find("source:  local\nalbum:   Three Short Pieces\nartist:  Loopback Trio\n")) << out;
    EXPECT_NE(std::string::npos, out.find("  3  Caf\xC3\xA9 Finale\n")) << out;

    // E is mapped to a cue file that does not exist.
    EXPECT_NE(0, cli("lookup E", out)) << "an empty drive";
    EXPECT_NE(0, cli("lookup", out)) << "no drive named";
    // A --server value without a port gives exit code 2.
    EXPECT_EQ(2, cli("lookup D --server no-port", out));
}

} // namespace
