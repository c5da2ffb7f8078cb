// The engine's title lookup: a thread per lookup, the local store before the server, one callback with
// the titles or none, and quiet lookups once the engine stops.
#include "frame/engine_state.h"
#include "lookup/lookup_gate.h"
#include "lookup/title_lookup.h"
#include "lookup/title_table.h"
#include "lookup_fixture.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace lookuptest;

namespace {

// The three-track fixture entry. Tests compare the stored file with it byte for byte and expect
// "Opening" in slot 0 and "Café Finale" in slot 2.
std::string entry()
{
    return fixture("three_tracks.xmcd");
}

std::string readAnswer(const std::string& text)
{
    // A CDDB read answer: status 210, the entry with CRLF line endings from crlf(), and the
    // closing "." line.
    return "210 rock 0f001d03 CD database entry follows\r\n" + crlf(text) + ".\r\n";
}

CddbpAnswers serverWith(const std::string& text)
{
    CddbpAnswers answers;
    // Status 200 is a single exact match; its category, rock, picks the read that follows and the
    // store file that receives the entry.
    answers.query = "200 rock 0f001d03 Loopback Trio / Three Short Pieces\r\n";
    answers.read = readAnswer(text);
    return answers;
}

// Every test runs between engineInit and engineExit. Tests that stop the engine themselves call
// engineInit again, so TearDown can stop it once more.
class EngineLookup : public DiscAndStore {
protected:
    void SetUp() override
    {
        DiscAndStore::SetUp();
        ASSERT_EQ(1, vlr::engineInit());
    }
    void TearDown() override
    {
        // TearDown waits up to 20 s for running lookups before stopping the engine, so no lookup
        // thread outlives the test's server and store.
        ASSERT_TRUE(vlr::awaitLookupsEnd(std::chrono::seconds(20)));
        vlr::engineExit();
    }
    static bool lookup(char drive)
    {
        // True only if the lookup was accepted (a nonzero return) and every lookup then ended
        // within 20 s.
        return vlr::startTitleLookup(drive, &Deliveries::callback) != 0
            && vlr::awaitLookupsEnd(std::chrono::seconds(20));
    }
};

TEST_F(EngineLookup, FoundInTheStoreWithoutAskingTheServer)
{
    fileInStore("rock", entry());
    LoopbackServer server(cddbpHandler(serverWith("TTITLE0=from the server\n")));
    useServer(server.port());
    ASSERT_TRUE(lookup('D'));
    const auto got = Deliveries::instance().list();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ('D', got[0].drive);
    EXPECT_EQ("Opening", got[0].slots[0]);
    EXPECT_EQ("Café Finale", got[0].slots[2]);
    EXPECT_EQ("", got[0].slots[3]);
    // The store entry is used first, so the server never sees a connection. Slot 3 is empty
    // because the entry has three tracks.
    EXPECT_EQ(0, server.connections());
}

TEST_F(EngineLookup, FoundOnTheServerThenKeptInTheStore)
{
    LoopbackServer server(cddbpHandler(serverWith(entry())));
    useServer(server.port());
    ASSERT_TRUE(lookup('D'));
    ASSERT_EQ(1u, Deliveries::instance().list().size());
    EXPECT_EQ("Opening", Deliveries::instance().list()[0].slots[0]);
    const auto saved = testsupport::readFile(storeFile("rock").string());
    // The entry fetched from the server is saved under the category from the query answer, with
    // the same text the server sent.
    EXPECT_EQ(entry(), std::string(saved.begin(), saved.end()));
    EXPECT_EQ(1, server.connections());

    // The second lookup is served from the store, so deliveries rise to 2 while the connection
    // count stays 1.
    ASSERT_TRUE(lookup('D')); // now from the store
    EXPECT_EQ(2u, Deliveries::instance().list().size());
    EXPECT_EQ(1, server.connections());
}

TEST_F(EngineLookup, OverHttpWhenThePortSaysSo)
{
    testsupport::ScopedEnv http("VELLORA_CDDB_PROTOCOL", "http");
    LoopbackServer server(httpHandler([](const std::string& target) -> HttpAnswer {
        // The handler answers only a query that names this disc's id, its three offsets and the
        // trailing number, then only a read for jazz/0f001d03; anything else gets 404.
        if (target.find("cmd=cddb+query+0f001d03+3+150+900+1463+31&") != std::string::npos)
            return { 200, "200 jazz 0f001d03 A / B\r\n" };
        if (target.find("cmd=cddb+read+jazz+0f001d03&") != std::string::npos)
            return { 200, readAnswer(entry()) };
        return { 404, "" };
    }));
    useServer(server.port());
    ASSERT_TRUE(lookup('D'));
    ASSERT_EQ(1u, Deliveries::instance().list().size());
    EXPECT_EQ("Opening", Deliveries::instance().list()[0].slots[0]);
    // The category comes from the HTTP query answer, so the entry lands under jazz.
    EXPECT_TRUE(std::filesystem::exists(storeFile("jazz")));
}

TEST_F(EngineLookup, NothingFoundMeansNoCallback)
{
    CddbpAnswers noMatch;
    noMatch.query = "202 No match for disc ID 0f001d03.\r\n";
    LoopbackServer server(cddbpHandler(noMatch));
    useServer(server.port());
    // The stored entry has the same id but different offsets. It must not be taken, so the server
    // is still asked and answers 202.
    fileInStore("rock", fixture("same_id_other_offsets.xmcd")); // another disc with the same id
    ASSERT_TRUE(lookup('D'));
    EXPECT_EQ(1, server.connections());
    // Drives without a disc produce no query, so the connection count stays at the single query
    // from drive D.
    ASSERT_TRUE(lookup('E')); // an empty drive
    ASSERT_TRUE(lookup('Q')); // no such drive
    EXPECT_EQ(1, server.connections()) << "no disc, no question to the server";
    EXPECT_TRUE(Deliveries::instance().list().empty());
    EXPECT_FALSE(std::filesystem::exists(storeFile("misc")));
}

TEST_F(EngineLookup, SeveralAtOnceEachWithItsOwnCallback)
{
    fileInStore("rock", entry());
    constexpr int kLookups = 8;
    std::vector<std::thread> starters;
    std::atomic<int> started { 0 };
    for (int i = 0; i < kLookups; ++i)
        starters.emplace_back([&] { started += vlr::startTitleLookup('D', &Deliveries::callback) != 0; });
    for (auto& t : starters)
        t.join();
    EXPECT_EQ(kLookups, started);
    // Waits for all eight deliveries before waiting for the lookup threads to end.
    ASSERT_TRUE(Deliveries::instance().waitFor(kLookups));
    ASSERT_TRUE(vlr::awaitLookupsEnd(std::chrono::seconds(10)));
    for (const auto& d : Deliveries::instance().list())
        EXPECT_EQ("Opening", d.slots[0]);
}

TEST_F(EngineLookup, StopWithALookupWaitingOnASilentServer)
{
    // This server accepts the connection and never answers, so the lookup stays blocked on the
    // network.
    LoopbackServer silent([](Connection& c) { c.waitForClose(); });
    useServer(silent.port());
    ASSERT_NE(0u, vlr::startTitleLookup('D', &Deliveries::callback));
    // The stop starts only once the lookup has connected, so it lands in the middle of a request.
    while (silent.connections() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    vlr::engineExit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6))
        << "stop must not wait for the network";
    EXPECT_TRUE(vlr::awaitLookupsEnd(std::chrono::seconds(0))) << "the lookup ended with the stop";
    EXPECT_EQ(0u, vlr::startTitleLookup('D', &Deliveries::callback)) << "no lookup starts after the stop";
    EXPECT_TRUE(Deliveries::instance().list().empty());
    // Restarts the engine so that TearDown has an engine to stop.
    ASSERT_EQ(1, vlr::engineInit());
}

// Set on the lookup thread and read on the test thread, so they are atomic.
std::atomic<bool> g_callbackEntered { false };
std::atomic<bool> g_callbackLeft { false };
int32_t VLRCALL slowCallback(char, TitleTable*)
{
    g_callbackEntered = true;
    // The 300 ms sleep keeps the callback running while the test calls engineExit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_callbackLeft = true;
    return 1;
}

TEST_F(EngineLookup, StopWaitsForACallbackUnderWay)
{
    fileInStore("rock", entry());
    ASSERT_NE(0u, vlr::startTitleLookup('D', &slowCallback));
    while (!g_callbackEntered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    vlr::engineExit();
    // The callback has finished by the time engineExit returns, so the stop waited for it.
    EXPECT_TRUE(g_callbackLeft) << "the caller may go away once the stop returns";
    ASSERT_EQ(1, vlr::engineInit());
}

TEST(TitleTable, ClearedThenFilledWithinItsSlots)
{
    std::string utf8Long;
    for (int i = 0; i < 100; ++i)
        utf8Long += "é"; // 200 bytes: the cut falls inside a character at byte 127
    const std::string ascii200(200, 'a');
    std::vector<std::string> texts;
    for (int i = 0; i < 150; ++i)
        texts.push_back("t" + std::to_string(i));
    texts[0] = ascii200;
    texts[1] = utf8Long;
    texts[2] = std::string(127, 'b');
    std::vector<char*> pointers;
    for (auto& t : texts)
        pointers.push_back(t.data());
    // A null title leaves its slot empty.
    pointers[3] = nullptr;

    struct Case {
        const char* name;
        char** titles;
        uint32_t count;
        size_t filled; // slots with text
    };
    const Case cases[] = {
        { "no titles", pointers.data(), 0, 0 },
        { "null array", nullptr, 5, 0 },
        { "150 titles: the first 100", pointers.data(), 150, 99 }, // slot 3 null
        { "three titles", pointers.data(), 3, 3 },
    };
    for (const auto& c : cases) {
        DISCINFO info;
        std::memset(&info, 0, sizeof info);
        info.titles = c.titles;
        info.titleCount = c.count;
        TitleTable table;
        // The 0x5A fill exposes any byte that fillTitleTable leaves unwritten: each slot must end
        // in a NUL and be zero after its text.
        std::memset(&table, 0x5A, sizeof table);
        vlr::fillTitleTable(info, table);
        size_t filled = 0;
        for (const auto& slot : table.Titles) {
            EXPECT_EQ(0, slot[VLR_TITLE_SIZE - 1]) << c.name;
            const size_t length = strnlen(slot, VLR_TITLE_SIZE);
            filled += length > 0;
            EXPECT_TRUE(std::all_of(slot + length, slot + VLR_TITLE_SIZE, [](char ch) { return ch == 0; }))
                << c.name;
        }
        EXPECT_EQ(c.filled, filled) << c.name;
        if (c.count >= 3 && c.titles) {
            // The 200 'a' are cut to 127 bytes; 127 'b' fit exactly. The UTF-8 title is cut to 126
            // bytes, because keeping byte 127 would split a character.
            EXPECT_EQ(std::string(127, 'a'), table.Titles[0]) << c.name;
            EXPECT_EQ(126u, std::strlen(table.Titles[1])) << c.name << ": 63 whole characters";
            EXPECT_EQ(std::string(127, 'b'), table.Titles[2]) << c.name;
        }
        if (c.count == 150) {
            // Slot 99 holds title 99, so titles 100 to 149 are dropped.
            EXPECT_EQ("t99", std::string(table.Titles[99])) << c.name;
        }
    }
}

} // namespace
