// The global options exchange between the caller's block and the option store.
#include "frame/engine_state.h"
#include "frame/global_options.h"
#include "ostrel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

GlobalOptionBlock blockWith(int32_t bitRate, const std::string& server)
{
    GlobalOptionBlock block;
    std::memset(&block, 0, sizeof block);
    block.BitRate = bitRate;
    std::strncpy(block.CDDBServer, server.c_str(), sizeof block.CDDBServer - 1);
    return block;
}

class GlobalOptions : public ::testing::Test {
protected:
    void SetUp() override { g_GlobalOption.Register_Int(OPT_MP3_BITRATE, &vlr::bitRateVariable()); }
};

TEST_F(GlobalOptions, BitRateIs128BeforeAnySet)
{
    GlobalOptionBlock block;
    ASSERT_EQ(1, vlr::getGlobalOption(block));
    EXPECT_EQ(128, block.BitRate);
    EXPECT_NE(nullptr, std::strchr(block.CDDBServer, ':')) << block.CDDBServer;
}

TEST_F(GlobalOptions, StoreValuesComeBackAsHostColonPort)
{
    g_GlobalOption.Set_Str(OPT_CDDB_HOST, "cddb.example.org");
    g_GlobalOption.Set_Int(OPT_CDDB_PORT, 888);
    g_GlobalOption.Set_Int(OPT_MP3_BITRATE, 192);
    GlobalOptionBlock block;
    std::memset(&block, 0x5A, sizeof block); // the whole block is cleared first
    vlr::getGlobalOption(block);
    EXPECT_EQ(192, block.BitRate);
    EXPECT_STREQ("cddb.example.org:888", block.CDDBServer);
    EXPECT_EQ(0, block.CDDBServer[sizeof block.CDDBServer - 1]);
    EXPECT_EQ(192, vlr::currentBitRate()); // the encoder sees what the store holds
}

TEST_F(GlobalOptions, SetSplitsAtTheFirstColonAndReadsPortLikePercentD)
{
    struct Case {
        const char* server;
        int32_t result;
        const char* host; // expected afterwards
        int32_t port;
    };
    const Case cases[] = {
        { "freedb.example:8880", 1, "freedb.example", 8880 },
        { "a:80:90", 1, "a", 80 }, // two colons: split at the first
        { "h.example:  443abc", 1, "h.example", 443 }, // blanks skipped, trailing letters ignored
        { "h.example:-5", 1, "h.example", -5 }, // a sign is read as %d reads it
        { "nohost:", 1, "nohost", -5 }, // no digits: the port stays
        { ":1234", 1, "", 1234 }, // empty host is taken as given
        { "no-colon-here", 0, "", 1234 }, // nothing changes but the bit rate
    };
    for (const auto& c : cases) {
        GlobalOptionBlock block = blockWith(256, c.server);
        const GlobalOptionBlock before = block;
        EXPECT_EQ(c.result, vlr::setGlobalOption(block)) << c.server;
        EXPECT_EQ(0, std::memcmp(&before, &block, sizeof block)) << "caller's block changed: " << c.server;
        EXPECT_STREQ(c.host, g_GlobalOption.Get_Str(OPT_CDDB_HOST)) << c.server;
        EXPECT_EQ(c.port, g_GlobalOption.Get_Int(OPT_CDDB_PORT)) << c.server;
        EXPECT_EQ(256, vlr::currentBitRate()) << c.server;
    }
}

TEST_F(GlobalOptions, RoundTripAndOverlongHostNeverOverflowTheBlock)
{
    GlobalOptionBlock in = blockWith(320, "cddb.example.net:8080");
    ASSERT_EQ(1, vlr::setGlobalOption(in));
    GlobalOptionBlock out;
    vlr::getGlobalOption(out);
    EXPECT_EQ(320, out.BitRate);
    EXPECT_STREQ("cddb.example.net:8080", out.CDDBServer);

    // A host longer than the field: the text is cut, the block never written past its end.
    const std::string longHost(400, 'h');
    g_GlobalOption.Set_Str(OPT_CDDB_HOST, longHost.c_str());
    struct {
        GlobalOptionBlock block;
        char guard[16];
    } framed;
    std::memset(framed.guard, 0x77, sizeof framed.guard);
    vlr::getGlobalOption(framed.block);
    EXPECT_EQ(sizeof framed.block.CDDBServer - 1, std::strlen(framed.block.CDDBServer));
    for (char c : framed.guard)
        EXPECT_EQ(0x77, c);

    // A server text that fills the field without a terminator is read only within the field.
    GlobalOptionBlock full;
    full.BitRate = 64;
    std::memset(full.CDDBServer, 'x', sizeof full.CDDBServer);
    full.CDDBServer[10] = ':';
    EXPECT_EQ(1, vlr::setGlobalOption(full));
    EXPECT_EQ(std::string(10, 'x'), g_GlobalOption.Get_Str(OPT_CDDB_HOST));
}

} // namespace
