// Disc ids and xmcd entries: the vectors, and entries as broken as the outside world sends them.
#include "common/utf8.h"
#include "disc_identity.h"
#include "discgen.h"
#include "loopback_server.h"
#include "text_util.h"
#include "xmcd.h"

#include <gtest/gtest.h>

#include <random>

using namespace quenby;

namespace {

// A READ TOC answer (format 0, LBA) for tracks starting at the LBAs given, lead-out last.
std::vector<uint8_t> mmcToc(const std::vector<uint32_t>& starts, uint32_t leadout)
{
    // 804 bytes is the 4-byte header plus 100 eight-byte descriptors, room for 99 tracks and the
    // lead-out; the two length bytes of the header stay zero.
    std::vector<uint8_t> toc(804, 0);
    // Header bytes 2 and 3 are the first and last track numbers, so the last equals the number of
    // starts given.
    toc[2] = 1;
    toc[3] = static_cast<uint8_t>(starts.size());
    auto put = [&](size_t i, uint8_t number, uint32_t lba) {
        uint8_t* d = toc.data() + 4 + 8 * i;
        // Each descriptor holds the ADR/control byte (ADR 1, control 0) at 1, the track number at
        // 2 and the start LBA big-endian in bytes 4 to 7.
        d[1] = 0x10;
        d[2] = number;
        d[4] = lba >> 24;
        d[5] = lba >> 16;
        d[6] = lba >> 8;
        d[7] = lba;
    };
    for (size_t i = 0; i < starts.size(); ++i)
        put(i, static_cast<uint8_t>(i + 1), starts[i]);
    // The lead-out descriptor follows the last track and carries track number 0xAA.
    put(starts.size(), 0xAA, leadout);
    return toc;
}

} // namespace

TEST(DiscId, KnownVectors)
{
    // Offsets and lead-out with the 150-frame lead-in, as freedb counts them.
    EXPECT_EQ(0x0f001d03u, freedbId({ 150, 900, 1463 }, 2378));
    // Seconds are truncated separately: 342085/75 = 4561 less 182/75 = 2 gives 4559 = 0x11cf,
    // where (342085 - 182)/75 would give 4558.
    EXPECT_EQ(0x0f11cf03u, freedbId({ 182, 18087, 38307 }, 342085)); // playing time from the first track on
}

TEST(DiscId, FromTheDrivesTableOfContents)
{
    std::string error;
    // LBAs 0, 750 and 1313 and lead-out 2228, each plus the 150-frame lead-in, are the first
    // vector's offsets 150, 900, 1463 and lead-out 2378.
    const auto toc = mmcToc({ 0, 750, 1313 }, 2228);
    const auto disc = identityFromToc(toc.data(), toc.size(), error);
    ASSERT_TRUE(disc) << error;
    EXPECT_EQ("0f001d03", disc->idText());
    EXPECT_EQ((std::vector<uint32_t> { 150, 900, 1463 }), disc->offsets);
    EXPECT_EQ(2378u, disc->leadout);
    // 2378 / 75 = 31 whole seconds, counted from frame zero and not from the first track.
    EXPECT_EQ(31u, disc->seconds());

    // Agrees with the image generator's own computation on random layouts.
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint32_t> starts;
        // The first track starts within the first 300 sectors and each later one 1 to 4000 sectors
        // after the one before; the lead-out takes the step after the final track.
        uint32_t lba = random() % 300;
        const int tracks = 1 + static_cast<int>(random() % 99);
        for (int t = 0; t < tracks;
             ++t, lba += 1 + random() % 4000) // at most 99 x 4000 sectors: a disc of 88 min
            starts.push_back(lba);
        const auto toc2 = mmcToc(starts, lba);
        const auto d2 = identityFromToc(toc2.data(), toc2.size(), error);
        ASSERT_TRUE(d2) << error;
        // The generator works from the raw LBAs and the parser from the TOC bytes; both must give
        // the same id on every layout.
        EXPECT_EQ(discgen::freedbDiscId(starts, lba), d2->id) << "round " << round;
    }
}

TEST(DiscId, NonsenseTablesAreRefused)
{
    std::string error;
    // The third track starts before the second.
    auto backwards = mmcToc({ 0, 750, 700 }, 2228);
    EXPECT_FALSE(identityFromToc(backwards.data(), backwards.size(), error));
    auto noLeadout = mmcToc({ 0, 750 }, 2228);
    noLeadout[4 + 8 * 2 + 2] = 7; // the lead-out descriptor names a track
    EXPECT_FALSE(identityFromToc(noLeadout.data(), noLeadout.size(), error));
    // All zeros: no tracks and no lead-out descriptor.
    auto empty = std::vector<uint8_t>(804, 0);
    EXPECT_FALSE(identityFromToc(empty.data(), empty.size(), error));
    auto tooMany = mmcToc({ 0, 750 }, 2228);
    tooMany[3] = 120; // more descriptors than the answer holds
    // Only 60 bytes are passed, room for the header and 7 descriptors, while 120 tracks would need
    // 4 + 121 * 8.
    EXPECT_FALSE(identityFromToc(tooMany.data(), 60, error));
}

TEST(Xmcd, TheFixtureEntryInLfAndCrLf)
{
    // The same fixture with both line ends: a CR before each LF must not reach any title.
    for (const std::string& text : { lookuptest::fixture("three_tracks.xmcd"),
             lookuptest::crlf(lookuptest::fixture("three_tracks.xmcd")) }) {
        const XmcdEntry e = parseXmcd(text);
        EXPECT_EQ((std::vector<uint32_t> { 150, 900, 1463 }), e.offsets);
        EXPECT_EQ((std::vector<std::string> { "0f001d03" }), e.discIds);
        EXPECT_EQ("Loopback Trio / Three Short Pieces", e.discTitle);
        EXPECT_EQ((std::vector<std::string> { "Opening",
                      "A title split over two lines of the entry, which the reader joins", "Café Finale" }),
            titlesFor(e, 3));
    }
}

TEST(Xmcd, BrokenAndHostileEntries)
{
    // One line of 100 KiB, far above kMaxTitleBytes.
    const std::string longLine = "TTITLE1=" + std::string(100 * 1024, 'x') + "\n";
    std::string wide = "TTITLE1=";
    // 50000 characters make 100000 bytes, enough that the cap falls inside the text.
    for (int i = 0; i < 50000; ++i)
        wide += "é"; // two bytes each: the cut must not split one
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "TTITLE" + std::to_string(i) + "=t" + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> titles; // for a 3-track disc
    };
    // Each case lists the titles titlesFor gives for tracks 0 to 2, empty where the entry has
    // none; the NUL case passes its length, 14, because the literal's NUL would otherwise end the
    // string after "TTITLE0=A"; TTITLE9999, -1, x and an empty index are all dropped.
    const Case cases[] = {
        { "Latin-1 entry", "TTITLE0=Caf\xe9\nTTITLE1=na\xefve\n", { "Café", "naïve", "" } },
        { "invalid UTF-8 taken as Latin-1", "TTITLE0=ok\xc3\nTTITLE2=\xff\xfe\n",
            { "ok\xc3\x83", "", "ÿþ" } },
        { "NUL and control bytes",
            std::string("TTITLE0=A\0B\x01"
                        "C\n",
                14),
            { "AB C", "", "" } },
        { "escapes", "TTITLE0=one\\ntwo\\\\three\\t4\n", { "one two\\three 4", "", "" } },
        { "impossible indexes", "TTITLE9999=x\nTTITLE-1=y\nTTITLEx=z\nTTITLE=w\nTTITLE2=ok\n",
            { "", "", "ok" } },
        { "150 titles for 3 tracks", many, { "t0", "t1", "t2" } },
        { "no final line feed", "TTITLE0=last", { "last", "", "" } },
        { "empty", "", { "", "", "" } },
    };
    for (const auto& c : cases) {
        const XmcdEntry e = parseXmcd(c.text);
        EXPECT_EQ(c.titles, titlesFor(e, 3)) << c.name;
        // Whatever came in, each kept title has an index from 0 to 98 and is valid UTF-8, so of
        // the 150 titles only TTITLE0 to TTITLE98 can remain.
        for (const auto& [n, t] : e.trackTitles)
            EXPECT_TRUE(n >= 0 && n < 99 && vlr::isValidUtf8(t)) << c.name;
    }

    const auto cut = titlesFor(parseXmcd(wide), 3)[1];
    EXPECT_LE(cut.size(), kMaxTitleBytes);
    // One byte under the cap is allowed: when the cap falls inside a two-byte character, that
    // character is left out whole.
    EXPECT_GE(cut.size(), kMaxTitleBytes - 1);
    EXPECT_TRUE(vlr::isValidUtf8(cut));
    // The second TTITLE1 line continues the capped first one, yet the joined title stays at
    // exactly the cap.
    EXPECT_EQ(kMaxTitleBytes, titlesFor(parseXmcd(longLine + "TTITLE1=x\n"), 3)[1].size());
}

TEST(TextUtil, ProtocolWordsKeepRequestsIntact)
{
    EXPECT_EQ("anonymous", protocolWord("", "anonymous"));
    // CR, LF, space and & each become an underscore, so a setting cannot end the protocol line or
    // add a command; letters, digits, dots and dashes pass unchanged.
    EXPECT_EQ("evil__quit", protocolWord("evil\r\nquit", "x"));
    EXPECT_EQ("a_b_c", protocolWord("a b&c", "x"));
    EXPECT_EQ("host.example-1", protocolWord("host.example-1", "x"));
}
