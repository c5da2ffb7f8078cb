// The new-version check: the reply's form, the fetch from a web server of our own, the notifier and
// its fallback; and the web fetch function it stands on.
#include "build_settings.h"
#include "frame/engine_state.h"
#include "lookup/lookup_gate.h"
#include "lookup/version_check.h"
#include "lookup/version_notifier.h"
#include "loopback_server.h"
#include "quenby.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace lookuptest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Holds the boxes the notifier reported, under a mutex because the check can call back from a
// thread of its own.
struct Shown {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> boxes;
};

// Notifier callback: context is the Shown handed to setVersionNotifier, and each call appends one
// caption and text pair.
void VLRCALL recordBox(const char* caption, const char* text, void* context)
{
    auto* shown = static_cast<Shown*>(context);
    std::lock_guard guard(shown->lock);
    shown->boxes.emplace_back(caption, text);
}

TEST(VersionReply, WhenAndWhatToAnnounce)
{
    struct Case {
        const char* name;
        std::string reply;
        bool announce;
        std::string caption;
        std::string text;
    };
    // The first line is compared with our code, 100 in these cases, as a prefix, so "100.5 beta"
    // counts as ours and "10" does not. At least two line feeds are needed: the caption is the
    // second line without its line feed, and the text is everything after that line feed, with
    // carriage returns kept.
    const Case cases[] = {
        { "our version", "100\nNew version\nText\n", false, "", "" },
        { "starts with our code", "100.5 beta\nNew version\nText\n", false, "", "" },
        { "another version", "200\nNew Vellora\nVersion 2 is out.\nSee the site.\n", true, "New Vellora",
            "Version 2 is out.\nSee the site.\n" },
        { "carriage returns stay in their lines", "200\r\nCaption\r\nText\r\n", true, "Caption\r",
            "Text\r\n" },
        { "a caption and no text", "200\nCaption\n", true, "Caption", "" },
        { "first line shorter than the code", "10\nC\nT", true, "C", "T" },
        { "a single line", "200 there is news", false, "", "" },
        { "one line feed only", "200\nCaption only", false, "", "" },
        { "empty", "", false, "", "" },
    };
    for (const auto& c : cases) {
        // The size passed counts the terminating zero, as in a buffer filled from the network.
        const auto a = vlr::parseVersionReply(c.reply.c_str(), c.reply.size() + 1);
        ASSERT_EQ(c.announce, a.has_value()) << c.name;
        if (a) {
            EXPECT_EQ(c.caption, a->caption) << c.name;
            EXPECT_EQ(c.text, a->text) << c.name;
        }
    }
    // A reply that fills the buffer without a terminator is read no further than the buffer.
    auto full = std::make_unique<char[]>(vlr::kVersionReplySize);
    // A buffer of x with line feeds at indexes 3 and 10 gives the first line "xxx", which is not
    // our code, and the caption at indexes 4 to 9. The text runs from index 11 to the buffer's
    // end, kVersionReplySize − 11 bytes, with no terminator read.
    std::memset(full.get(), 'x', vlr::kVersionReplySize);
    full[3] = '\n';
    full[10] = '\n';
    const auto a = vlr::parseVersionReply(full.get(), vlr::kVersionReplySize);
    ASSERT_TRUE(a);
    EXPECT_EQ(vlr::kVersionReplySize - 11, a->text.size());
}

TEST(VersionHost, BuildSettingUnlessOverridden)
{
    testsupport::ScopedEnv unset("VELLORA_VERSION_HOST", std::nullopt);
    // Without the variable, the host is the build setting; with it, the value is used as given,
    // port included.
    EXPECT_EQ(VELLORA_BUILD_VERSION_HOST, vlr::versionHost());
    testsupport::ScopedEnv set("VELLORA_VERSION_HOST", "127.0.0.1:8123");
    EXPECT_EQ("127.0.0.1:8123", vlr::versionHost());
}

class VersionCheck : public ::testing::Test {
protected:
    // engineInit must report 1 before any check runs, and the notifier points at this fixture's
    // shown, so every box lands there.
    void SetUp() override
    {
        ASSERT_EQ(1, vlr::engineInit());
        vlr::setVersionNotifier(&recordBox, &shown);
    }
    void TearDown() override
    {
        // Clearing the notifier before engineExit leaves no pointer to this fixture's shown
        // registered once the fixture is gone.
        vlr::setVersionNotifier(nullptr, nullptr);
        vlr::engineExit();
    }
    // Serves body (with status) as /version.txt and points the check at it.
    void serve(int status, std::string body)
    {
        // Any path other than /version.txt gets a 404, so a request for the wrong path shows up as
        // a failed check.
        server = std::make_unique<LoopbackServer>(
            httpHandler([status, body](const std::string& target) -> HttpAnswer {
                return target == "/version.txt" ? HttpAnswer { status, body } : HttpAnswer { 404, "" };
            }));
        host = std::make_unique<testsupport::ScopedEnv>(
            "VELLORA_VERSION_HOST", "127.0.0.1:" + std::to_string(server->port()));
    }

    Shown shown;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<testsupport::ScopedEnv> host;
};

TEST_F(VersionCheck, AnotherVersionIsAnnouncedOnItsThread)
{
    serve(200, "101\nVellora 1.1\nA newer Vellora is out.\nGet it from the home page.\n");
    // startVersionCheck returns nonzero once the check is under way. awaitLookupsEnd then waits up
    // to 20 seconds for it to finish before the boxes are read.
    ASSERT_NE(0u, vlr::startVersionCheck());
    ASSERT_TRUE(vlr::awaitLookupsEnd(std::chrono::seconds(20)));
    ASSERT_EQ(1u, shown.boxes.size());
    EXPECT_EQ("Vellora 1.1", shown.boxes[0].first);
    EXPECT_EQ("A newer Vellora is out.\nGet it from the home page.\n", shown.boxes[0].second);
    const auto lines = server->received();
    ASSERT_FALSE(lines.empty());
    // Both the request line and a Host header naming this server's address and port must be
    // present.
    EXPECT_EQ("GET /version.txt HTTP/1.1\r\n", lines[0]);
    EXPECT_NE(lines.end(),
        std::find(lines.begin(), lines.end(), "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n"));
}

TEST_F(VersionCheck, OurOwnVersionOrAFailedFetchShowNothing)
{
    // runVersionCheck has finished by the time it returns, which the empty check right after it
    // relies on. A first line of 100 is our own version, so nothing is shown.
    serve(200, "100\nVellora\nYou have the latest.\n");
    vlr::runVersionCheck();
    EXPECT_TRUE(shown.boxes.empty());

    // A 404 ends as a logged failure even when its body names our version; the body is never
    // treated as a reply.
    serve(404, "100\nnot this\n");
    CaptureStderr();
    vlr::runVersionCheck();
    EXPECT_NE(std::string::npos, GetCapturedStderr().find("CheckNewVersion Fail\n"));
    EXPECT_TRUE(shown.boxes.empty());
}

TEST_F(VersionCheck, AnOverlongReplyIsCutToTheBuffer)
{
    // The body is three buffers long. The fetch keeps kVersionReplySize − 1 bytes plus a
    // terminator, so the text is that count minus the 12-byte header "200\nCaption\n".
    serve(200, "200\nCaption\n" + std::string(3 * vlr::kVersionReplySize, 'z'));
    vlr::runVersionCheck();
    ASSERT_EQ(1u, shown.boxes.size());
    EXPECT_EQ(vlr::kVersionReplySize - 1 - std::strlen("200\nCaption\n"), shown.boxes[0].second.size());
}

TEST_F(VersionCheck, WithoutANotifierTheAnnouncementGoesToStderr)
{
    // With no notifier set, the announcement is written to stderr as the caption, a line feed, the
    // text and one more line feed.
    vlr::setVersionNotifier(nullptr, nullptr);
    serve(200, "300\nNews\nSomething new.\n");
    CaptureStderr();
    vlr::runVersionCheck();
    EXPECT_EQ("News\nSomething new.\n\n", GetCapturedStderr());
}

TEST(WebFetch, ReadFileFromInternet)
{
    CDDB_OnInit(); // the engine's stop in other tests leaves the library stopped
    LoopbackServer server(httpHandler([](const std::string& target) -> HttpAnswer {
        if (target == "/small.txt")
            return { 200, "hello\n" };
        if (target == "/big.txt")
            return { 200, std::string(5000, 'b') };
        return { 404, "<html>missing</html>" };
    }));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    struct Case {
        const char* name;
        std::string host;
        const char* path;
        int32_t size;
        int32_t result;
        std::string text;
    };
    // At most size bytes are written, terminator included: a size of 100 keeps 99 b's, and 7 holds
    // "hello\n" plus its zero. A host with a path or credentials, a path without a leading slash
    // or with a line break, a 404 and a refused connection all return 0 and leave an empty string.
    const Case cases[] = {
        { "small file", host, "/small.txt", 100, 1, "hello\n" },
        { "cut to the buffer", host, "/big.txt", 100, 1, std::string(99, 'b') },
        { "exactly fits", host, "/small.txt", 7, 1, "hello\n" },
        { "404", host, "/missing.txt", 100, 0, "" },
        { "host with a path in it", "127.0.0.1/x", "/small.txt", 100, 0, "" },
        { "host with credentials", "user@" + host, "/small.txt", 100, 0, "" },
        { "path without its slash", host, "small.txt", 100, 0, "" },
        { "path with a line feed", host, "/small.txt\r\nX-Evil: 1", 100, 0, "" },
        { "nobody listening", "127.0.0.1:1", "/small.txt", 100, 0, "" },
    };
    for (const auto& c : cases) {
        // The 16 spare bytes filled with '#' let the check after each call catch any write at
        // index size or beyond.
        std::vector<char> buffer(static_cast<size_t>(c.size) + 16, '#');
        EXPECT_EQ(c.result, ReadFile_from_internet(c.host.c_str(), c.path, buffer.data(), c.size)) << c.name;
        EXPECT_EQ(c.text, std::string(buffer.data())) << c.name;
        EXPECT_EQ('#', buffer[static_cast<size_t>(c.size)]) << c.name << ": written past the buffer";
    }
    // A one-byte buffer holds only the terminator, so the fetch succeeds with an empty string. A
    // size of 0 and a null host both return 0.
    char one[1] = { '#' };
    EXPECT_EQ(1, ReadFile_from_internet(host.c_str(), "/small.txt", one, 1));
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(0, ReadFile_from_internet(host.c_str(), "/small.txt", one, 0));
    EXPECT_EQ(0, ReadFile_from_internet(nullptr, "/small.txt", one, 1));

    CDDB_OnExit(); // a stopped library fetches nothing
    // The connection count is taken before the fetch, proving that the stopped library opened no
    // connection while still emptying the buffer.
    const auto connections = server.connections();
    one[0] = '#';
    EXPECT_EQ(0, ReadFile_from_internet(host.c_str(), "/small.txt", one, 1));
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(connections, server.connections());
    // The library is started again so the tests that follow find it running.
    CDDB_OnInit();
}

} // namespace
