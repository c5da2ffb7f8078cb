// CDDB lookups against servers of our own on 127.0.0.1: the exact lines the client sends, every kind
// of answer, and answers that are broken, hostile or never come.
#include "cddb_http_client.h"
#include "cddb_server.h"
#include "cddbp_client.h"
#include "common/utf8.h"
#include "http_fetch.h"
#include "library_state.h"
#include "loopback_server.h"
#include "test_support.h"
#include "text_util.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quenby;
using lookuptest::CddbpAnswers;
using lookuptest::crlf;
using lookuptest::LoopbackServer;

namespace {

// The fixture entry's disc, built directly with no drive involved: offsets 150, 900 and 1463,
// lead-out 2378, id 0f001d03.
DiscIdentity threeTracks()
{
    DiscIdentity disc;
    disc.offsets = { 150, 900, 1463 };
    disc.leadout = 2378;
    disc.id = 0x0f001d03;
    return disc;
}

// The greeting used wherever a test does not check the hello line.
const Hello kHello { "anonymous", "localhost" };
const std::string kVersion = QUENBY_CLIENT_VERSION;

std::string readAnswer(const std::string& category, const std::string& id, const std::string& entry)
{
    // A 210 read answer: the entry with CR LF line ends, then the terminating dot line.
    return "210 " + category + " " + id + " CD database entry follows (until terminating `.')\r\n"
        + crlf(entry) + ".\r\n";
}

std::string entryText()
{
    return lookuptest::fixture("three_tracks.xmcd");
}

} // namespace

TEST(Cddbp, ExactMatchSendsTheProtocolLinesAndReadsTheEntry)
{
    CddbpAnswers answers;
    answers.query = "200 rock 0f001d03 Loopback Trio / Three Short Pieces\r\n";
    answers.read = readAnswer("rock", "0f001d03", entryText());
    LoopbackServer server(lookuptest::cddbpHandler(answers));
    const auto found = lookupOverCddbp("127.0.0.1", server.port(), { "jo", "box.example" }, threeTracks());
    ASSERT_TRUE(found);
    EXPECT_EQ("rock", found->category);
    EXPECT_EQ("0f001d03", found->discId);
    EXPECT_EQ("Café Finale", found->entry.trackTitles.at(2));
    // The CRs of the wire form are gone, so the saved text equals the LF fixture byte for byte.
    EXPECT_EQ(entryText(), found->text); // saved as read, with LF line ends
    // The whole exchange in order: hello with the given user and host, protocol level 6, a query
    // with the track count, the offsets and 31 seconds (2378 / 75), a read of the matched
    // category, then quit.
    EXPECT_EQ((std::vector<std::string> {
                  "cddb hello jo box.example Vellora " + kVersion + "\r\n",
                  "proto 6\r\n",
                  "cddb query 0f001d03 3 150 900 1463 31\r\n",
                  "cddb read rock 0f001d03\r\n",
                  "quit\r\n",
              }),
        server.received());
}

TEST(Cddbp, EveryKindOfQueryAnswer)
{
    struct Case {
        const char* name;
        std::string query;
        std::string readLine; // the read the client must send; empty: it must not read
        bool found;
    };
    // Lists take their first usable line, even one with another disc id, which is then the one
    // read; garbage and path categories are skipped, and an upper-case id is read in lower case.
    const Case cases[] = {
        { "exact", "200 misc 0f001d03 A / B\r\n", "cddb read misc 0f001d03\r\n", true },
        { "inexact: the first",
            "211 close matches\r\nsoundtrack 0e001d03 X / Y\r\nrock 0f001d03 A / B\r\n.\r\n",
            "cddb read soundtrack 0e001d03\r\n", true },
        { "several exact: the first", "210 exact matches\r\nfolk 0f001d03 A\r\nrock 0f001d03 B\r\n.\r\n",
            "cddb read folk 0f001d03\r\n", true },
        { "first usable of a list", "211 close\r\ngarbage\r\n../etc 0f001d03 x\r\njazz 0F001D03 y\r\n.\r\n",
            "cddb read jazz 0f001d03\r\n", true },
        { "no match", "202 No match for disc ID 0f001d03.\r\n", "", false },
        { "database corrupt", "403 Database entry is corrupt.\r\n", "", false },
        { "no handshake", "409 No handshake.\r\n", "", false },
        { "server error", "500 Command syntax error.\r\n", "", false },
        { "a category that is a path", "200 ../../tmp 0f001d03 x\r\n", "", false },
        { "a category with a command in it", "200 rock\rquit 0f001d03 x\r\n", "", false },
        { "not an answer", "hello there\r\n", "", false },
        { "empty list", "211 close\r\n.\r\n", "", false },
    };
    for (const auto& c : cases) {
        CddbpAnswers answers;
        answers.query = c.query;
        // The read answer's category, any, need not match the one queried for these cases to find
        // the entry.
        answers.read = readAnswer("any", "0f001d03", entryText());
        LoopbackServer server(lookuptest::cddbpHandler(answers));
        const auto found = lookupOverCddbp("127.0.0.1", server.port(), kHello, threeTracks());
        EXPECT_EQ(c.found, found.has_value()) << c.name;
        const auto lines = server.received();
        const bool read = std::find(lines.begin(), lines.end(), c.readLine) != lines.end();
        // With no read the exchange is exactly four lines; with one, the expected read line must
        // be among them. Unsafe categories end the lookup before any read is sent.
        EXPECT_TRUE(c.readLine.empty() ? lines.size() == 4 : read) << c.name; // hello, proto, query, quit
    }
}

TEST(Cddbp, BrokenReadAnswers)
{
    // A DISCID line, then TTITLE0 to TTITLE149, for a disc of three tracks.
    std::string many = "DISCID=0f001d03\n";
    for (int i = 0; i < 150; ++i)
        many += "TTITLE" + std::to_string(i) + "=t" + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string read;
        bool closeAfter;
        std::optional<std::string> title1; // nullopt: not found
    };
    const Case cases[] = {
        { "closes mid-answer", "210 rock 0f001d03\r\nTTITLE0=a\r\nTTITLE1=b\r\n", true, std::nullopt },
        { "no terminating dot", "210 rock 0f001d03\r\nTTITLE1=b\r\n", false, std::nullopt },
        { "entry not found", "401 rock 0f001d03 No such CD entry in database.\r\n", false, std::nullopt },
        { "a 100 KB line", readAnswer("rock", "0f001d03", "TTITLE1=" + std::string(100 * 1024, 'x') + "\n"),
            false, std::string(kMaxTitleBytes, 'x') },
        { "150 titles", readAnswer("rock", "0f001d03", many), false, "t1" },
        { "NUL bytes", readAnswer("rock", "0f001d03", std::string("TTITLE1=a\0b\n", 12)), false, "ab" },
        { "invalid UTF-8", readAnswer("rock", "0f001d03", "TTITLE1=\xc3\x28\n"), false, "\xc3\x83(" },
    };
    for (const auto& c : cases) {
        CddbpAnswers answers;
        answers.query = "200 rock 0f001d03 x\r\n";
        answers.read = c.read;
        answers.closeAfterRead = c.closeAfter;
        LoopbackServer server(lookuptest::cddbpHandler(answers));
        // Limits below the 10 s default keep short the cases whose answer never ends.
        const auto found = lookupOverCddbp("127.0.0.1", server.port(), kHello, threeTracks(),
            NetLimits { std::chrono::milliseconds(1000), std::chrono::milliseconds(1500) });
        // ASSERT, because the checks below need found; a nullopt title1 means the lookup must
        // fail.
        ASSERT_EQ(c.title1.has_value(), found.has_value()) << c.name;
        if (found) {
            const auto titles = titlesFor(found->entry, 3);
            EXPECT_LE(titles[1].size(), kMaxTitleBytes) << c.name;
            // A prefix check: with the size check above, the 100 KB line must come back as exactly
            // kMaxTitleBytes x's; NUL bytes are dropped, and a lone lead byte falls back to
            // Latin-1 as in the entry tests.
            EXPECT_EQ(*c.title1, titles[1].substr(0, c.title1->size())) << c.name;
            EXPECT_TRUE(vlr::isValidUtf8(titles[1])) << c.name;
        }
    }
}

TEST(Cddbp, RefusedGreetingsAndDeadServers)
{
    // A banner that refuses, a greeting refused: nothing more is asked.
    CddbpAnswers refused;
    // A refusing banner: the client hangs up without sending hello, so nothing is recorded.
    refused.banner = "433 No connections allowed: system load too high\r\n";
    LoopbackServer busy(lookuptest::cddbpHandler(refused));
    EXPECT_FALSE(lookupOverCddbp("127.0.0.1", busy.port(), kHello, threeTracks()));
    EXPECT_TRUE(busy.received().empty());

    CddbpAnswers badHello;
    badHello.hello = "431 Handshake not successful, closing connection.\r\n";
    LoopbackServer rude(lookuptest::cddbpHandler(badHello));
    EXPECT_FALSE(lookupOverCddbp("127.0.0.1", rude.port(), kHello, threeTracks()));
    // Only the hello line is recorded: the refused greeting ends the exchange before proto.
    EXPECT_EQ(1u, rude.received().size());

    // A port nobody listens on.
    int closedPort = 0;
    {
        // A server that does nothing and is destroyed at once leaves a port that was listening a
        // moment ago and no longer is.
        LoopbackServer gone([](lookuptest::Connection&) {});
        closedPort = gone.port();
    }
    EXPECT_FALSE(lookupOverCddbp("127.0.0.1", closedPort, kHello, threeTracks()));

    // A server that accepts and never says a word: the lookup gives up at its deadline.
    LoopbackServer silent([](lookuptest::Connection& c) { c.waitForClose(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lookupOverCddbp("127.0.0.1", silent.port(), kHello, threeTracks(),
        NetLimits { std::chrono::milliseconds(500), std::chrono::milliseconds(800) }));
    // Under 5 s, although the silent server would hold on for its 10 s patience.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Cddbp, EveryEndOfALookupIsToldApart)
{
    struct Case {
        const char* name;
        CddbpAnswers answers;
        LookupOutcome outcome;
    };
    const std::string query = "200 rock 0f001d03 Loopback Trio / Three Short Pieces\r\n";
    const std::string read = readAnswer("rock", "0f001d03", entryText());
    // A server answering the query and the read as given, the rest as a willing server does.
    const auto answering = [](std::string queryAnswer, std::string readAnswer = {}) {
        CddbpAnswers answers;
        answers.query = std::move(queryAnswer);
        answers.read = std::move(readAnswer);
        return answers;
    };
    CddbpAnswers busy = answering(query, read);
    busy.banner = "433 No connections allowed\r\n";
    CddbpAnswers rude = answering(query, read);
    rude.hello = "431 Handshake not successful\r\n";
    // Half the read answer, then a hang-up: a cut exchange counts as Unreachable, not as NotFound.
    CddbpAnswers hangUp = answering(query, read.substr(0, read.size() / 2));
    hangUp.closeAfterRead = true;
    // Refusals, 433 in the banner, 431 to hello and 500 to the query, give Refused; 202, a 211
    // list with no usable line and 401 at the read give NotFound.
    const std::vector<Case> cases {
        { "found", answering(query, read), LookupOutcome::Found },
        { "no match", answering("202 No match found\r\n"), LookupOutcome::NotFound },
        { "inexact list without a usable line", answering("211 close\r\ngarbage\r\n.\r\n"),
            LookupOutcome::NotFound },
        { "entry gone at read", answering(query, "401 rock 0f001d03 No such CD entry\r\n"),
            LookupOutcome::NotFound },
        { "banner refuses", busy, LookupOutcome::Refused },
        { "greeting refused", rude, LookupOutcome::Refused },
        { "query refused", answering("500 Command syntax error\r\n"), LookupOutcome::Refused },
        { "hang-up in the entry", hangUp, LookupOutcome::Unreachable },
    };
    for (const Case& c : cases) {
        LoopbackServer server(lookuptest::cddbpHandler(c.answers));
        // Starts at NoDisc, a value no case expects, so a lookup that never sets the outcome fails
        // the check.
        LookupOutcome outcome = LookupOutcome::NoDisc;
        const auto found = lookupOverCddbp("127.0.0.1", server.port(), kHello, threeTracks(), {}, &outcome);
        EXPECT_EQ(found.has_value(), c.outcome == LookupOutcome::Found) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }

    int closedPort = 0;
    {
        LoopbackServer gone([](lookuptest::Connection&) {});
        closedPort = gone.port();
    }
    // Starts at Found, so the check shows that the failed connect wrote Unreachable.
    LookupOutcome outcome = LookupOutcome::Found;
    EXPECT_FALSE(lookupOverCddbp("127.0.0.1", closedPort, kHello, threeTracks(), {}, &outcome));
    EXPECT_EQ(outcome, LookupOutcome::Unreachable);
}

TEST(Lookups, StoppingTheLibraryCutsAnExchangeShort)
{
    using Lookup = std::optional<FoundEntry> (*)(
        const std::string&, int, const Hello&, const DiscIdentity&, const NetLimits&, LookupOutcome*);
    // The HTTP fetch waits inside the HTTP library, which asks about a stop only now and then.
    const std::pair<const char*, Lookup> protocols[]
        = { { "cddbp", &lookupOverCddbp }, { "http", &lookupOverHttp } };
    // One function-pointer type fits both protocol functions, so the same steps run for each.
    for (const auto& [name, lookup] : protocols) {
        SCOPED_TRACE(name);
        LoopbackServer silent([](lookuptest::Connection& c) { c.waitForClose(); });
        bool quiet = false;
        // Waits until the client has connected, then stops the library while the lookup is blocked
        // waiting for an answer.
        std::thread stopper([&] {
            while (silent.connections() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // quiet is written here and read only after join, so it needs no lock.
            quiet = stopLibrary(std::chrono::seconds(5));
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(lookup(
            "127.0.0.1", silent.port(), kHello, threeTracks(), NetLimits {}, nullptr)); // 10 s deadline
        // The stop must cut the wait well short of the 10 s deadline.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        stopper.join();
        EXPECT_TRUE(quiet) << "the stop found the exchange ended";
        // Restarted for the next protocol and for the tests after this one.
        startLibrary();
    }
}

TEST(CddbHttp, QueryAndReadAsCgiRequests)
{
    const std::string entry = entryText();
    // The query request is recognised by its cmd parameter; any other request gets the read
    // answer.
    LoopbackServer server(lookuptest::httpHandler([&](const std::string& target) -> lookuptest::HttpAnswer {
        if (target.find("cmd=cddb+query") != std::string::npos)
            return { 200, "211 close matches\r\nnewage 0f001d03 A / B\r\n.\r\n" };
        return { 200, readAnswer("newage", "0f001d03", entry) };
    }));
    const auto found = lookupOverHttp("127.0.0.1", server.port(), { "jo", "box" }, threeTracks());
    ASSERT_TRUE(found);
    EXPECT_EQ("Opening", found->entry.trackTitles.at(0));
    const auto lines = server.received();
    // CGI form: spaces become +, and hello and proto go with every request.
    const std::string hello = "&hello=jo+box+Vellora+" + kVersion + "&proto=6";
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const std::string agent = "User-Agent: Vellora/" + kVersion + "\r\n";
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(
        "GET /~cddb/cddb.cgi?cmd=cddb+query+0f001d03+3+150+900+1463+31" + hello + " HTTP/1.1\r\n", lines[0]);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), host));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), agent));
    // The read's request line is among the lines that follow.
    EXPECT_NE(lines.end(),
        std::find(lines.begin(), lines.end(),
            "GET /~cddb/cddb.cgi?cmd=cddb+read+newage+0f001d03" + hello + " HTTP/1.1\r\n"));
}

TEST(CddbHttp, BadAnswers)
{
    struct Case {
        const char* name;
        int status;
        std::string queryBody;
    };
    // A 404 page, a 202, a 211 list without its dot, an empty body and a body over kMaxEntryBytes
    // must each end the lookup with nothing found.
    const Case cases[] = {
        { "404", 404, "<html>not here</html>" },
        { "no match", 200, "202 No match\r\n" },
        { "list without its dot", 200, "211 close\r\nrock 0f001d03 x\r\n" },
        { "empty body", 200, "" },
        { "larger than any entry", 200, "211 close\r\n" + std::string(kMaxEntryBytes + 10, 'x') },
    };
    for (const auto& c : cases) {
        // Every request, query or read, gets the case's status and body.
        LoopbackServer server(lookuptest::httpHandler([&](const std::string&) -> lookuptest::HttpAnswer {
            return { c.status, c.queryBody };
        }));
        EXPECT_FALSE(lookupOverHttp("127.0.0.1", server.port(), kHello, threeTracks())) << c.name;
    }
}

TEST(CddbServer, ProtocolByPortUnlessForced)
{
    testsupport::ScopedEnv unset("VELLORA_CDDB_PROTOCOL", std::nullopt);
    // Port 80 means HTTP; the other ports, 8080 and 8880 here, mean CDDBP.
    EXPECT_EQ(Protocol::Http, protocolFor(80));
    EXPECT_EQ(Protocol::Cddbp, protocolFor(8080));
    EXPECT_EQ(Protocol::Cddbp, protocolFor(8880));
    // Each ScopedEnv overrides the one before it for its scope: http forces HTTP even on 8880,
    // then cddbp forces CDDBP even on 80.
    testsupport::ScopedEnv http("VELLORA_CDDB_PROTOCOL", "http");
    EXPECT_EQ(Protocol::Http, protocolFor(8880));
    testsupport::ScopedEnv cddbp("VELLORA_CDDB_PROTOCOL", "cddbp");
    EXPECT_EQ(Protocol::Cddbp, protocolFor(80));
}

TEST(CddbServer, GreetingFromTheSetting)
{
    struct Case {
        const char* setting;
        const char* user;
        const char* host;
    };
    const Case cases[] = {
        { "jo box.example", "jo", "box.example" },
        { "", "anonymous", "localhost" },
        { "jo", "jo", "localhost" },
        { "jo\r\nquit evil host", "jo__quit", "evil_host" },
    };
    for (const auto& c : cases) {
        // The first space splits user from host: in the last case the user jo CR LF quit has its
        // CR LF made underscores, and the rest, evil host, becomes evil_host. An empty setting
        // gives anonymous at localhost; a lone word keeps localhost as the host.
        const Hello hello = helloFromSetting(c.setting);
        EXPECT_EQ(c.user, hello.user) << c.setting;
        EXPECT_EQ(c.host, hello.host) << c.setting;
    }
}

TEST(HttpFetch, CutToSizeAndPlainHostsOnly)
{
    LoopbackServer server(lookuptest::httpHandler([](const std::string&) -> lookuptest::HttpAnswer {
        return { 200, std::string(10000, 'v') };
    }));
    // A limit of 20000, above the 10000-byte body: all of it arrives, not flagged.
    const auto whole = httpGet("http://127.0.0.1:" + std::to_string(server.port()) + "/f", 20000);
    EXPECT_TRUE(answered(whole) && !whole.tooLarge && whole.body.size() == 10000);
    // A limit of 4095, below it: answered, flagged tooLarge, and the body cut to exactly the
    // limit.
    const auto cut = httpGet("http://127.0.0.1:" + std::to_string(server.port()) + "/f", 4095);
    EXPECT_TRUE(answered(cut) && cut.tooLarge);
    EXPECT_EQ(4095u, cut.body.size());

    for (const char* good : { "www.vellora.example", "127.0.0.1:8080", "a-b.c" })
        EXPECT_TRUE(isHostText(good)) << good;
    // Refused: an empty host, a path, user info, an empty, zero, out-of-range or non-numeric port,
    // a space, CR LF, and a bracketed IPv6 literal.
    for (const char* bad :
        { "", "a/b", "user@host", "h:", "h:0", "h:65536", "h:12ab", "h h", "h\r\n", "[::1]" })
        EXPECT_FALSE(isHostText(bad)) << bad;
}
