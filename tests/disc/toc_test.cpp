// Tracks read out of READ TOC answers, as the drive component builds them.
#include "disc/toc_reader.h"
#include "mmc_toc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A table of contents for tracks numbered from `first`, each {data?, start}, and the lead-out.
DiscToc makeToc(uint8_t first, std::initializer_list<std::pair<bool, uint32_t>> tracks, uint32_t leadout)
{
    // Tracks are numbered consecutively from first. A layout that buildMmcToc refuses fails the
    // test, but the table is still returned.
    tavik::DiscLayout layout;
    uint8_t number = first;
    for (auto [data, lba] : tracks)
        layout.tracks.push_back({ number++, data, lba });
    layout.leadout = leadout;
    DiscToc toc;
    EXPECT_TRUE(tavik::buildMmcToc(layout, toc.bytes, sizeof toc.bytes));
    return toc;
}

TEST(Toc, AnswerLayoutIsBigEndianWithLeadOutAA)
{
    // The two-byte big-endian length counts bytes 2 onward: 2 header bytes plus 8 per descriptor.
    // Two tracks and the lead-out give 2 + 24 = 26.
    DiscToc toc = makeToc(1, { { false, 0 }, { true, 0x12345 } }, 0x20000);
    EXPECT_EQ(0, toc.bytes[0]);
    EXPECT_EQ(2 + 8 * 3, toc.bytes[1]);
    EXPECT_EQ(1, toc.bytes[2]);
    EXPECT_EQ(2, toc.bytes[3]);
    // Track 2's descriptor starts at 4 + 8. It holds 0x14 as its ADR/control byte for a data
    // track, its number, and its LBA 0x12345 big-endian.
    const uint8_t second[8] = { 0, 0x14, 2, 0, 0x00, 0x01, 0x23, 0x45 };
    EXPECT_EQ(0, std::memcmp(second, toc.bytes + 12, 8));
    EXPECT_EQ(0xAA, toc.bytes[4 + 16 + 2]);
}

TEST(Toc, TrackInfoFields)
{
    // Expected is compared byte for byte. Its fields in order are track number, audio flag, start,
    // sector count, end, and minutes, seconds and frames of the length.
    struct Case {
        const char* what;
        DiscToc toc;
        uint32_t track;
        TrackInfo expected;
    };
    const Case cases[] = {
        { "13655 sectors are 3:02.05", makeToc(1, { { false, 0 } }, 13655), 1,
            { 1, 1, 0, 13655, 13655, 3, 2, 5 } },
        { "75 sectors are 0:01.00", makeToc(1, { { false, 150 } }, 225), 1, { 1, 1, 150, 75, 225, 0, 1, 0 } },
        { "last track runs to the lead-out", makeToc(1, { { false, 0 }, { false, 1000 } }, 5000), 2,
            { 2, 1, 1000, 4000, 5000, 0, 53, 25 } },
        // Enhanced CD: the last audio track runs up to the data track, the gap included.
        { "enhanced CD audio runs to the data area",
            makeToc(1, { { false, 0 }, { false, 900 }, { true, 13655 } }, 20000), 2,
            { 2, 1, 900, 12755, 13655, 2, 50, 5 } },
        { "data track first", makeToc(1, { { true, 0 }, { false, 4500 } }, 9000), 1,
            { 1, 0, 0, 4500, 4500, 1, 0, 0 } },
        { "first track number other than 1", makeToc(5, { { false, 0 }, { false, 300 } }, 600), 6,
            { 6, 1, 300, 300, 600, 0, 4, 0 } },
    };
    for (const auto& c : cases) {
        TrackInfo info;
        ASSERT_TRUE(vlr::trackInfo(&c.toc, c.track, info)) << c.what;
        EXPECT_EQ(0, std::memcmp(&c.expected, &info, sizeof info)) << c.what;
    }
}

TEST(Toc, NullTableAndTracksOutsideTheRange)
{
    EXPECT_EQ(0u, vlr::firstTrack(nullptr));
    EXPECT_EQ(0u, vlr::lastTrack(nullptr));
    TrackInfo info;
    // The info is filled with 0xEE first, so a zero track number shows the failed call still wrote
    // it.
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_FALSE(vlr::trackInfo(nullptr, 1, info));
    EXPECT_EQ(0u, info.TrackNo);

    // Tracks are numbered 2 and 3, so 1 and 4 are out of range.
    DiscToc toc = makeToc(2, { { false, 0 }, { false, 100 } }, 200);
    EXPECT_FALSE(vlr::trackInfo(&toc, 1, info));
    EXPECT_FALSE(vlr::trackInfo(&toc, 4, info));
    EXPECT_TRUE(vlr::trackInfo(&toc, 3, info));

    // A forged table claiming tracks up to 255: nothing past the 804 bytes is read.
    toc.bytes[2] = 1;
    toc.bytes[3] = 255;
    EXPECT_TRUE(vlr::trackInfo(&toc, 99, info));
    EXPECT_FALSE(vlr::trackInfo(&toc, 100, info));
    EXPECT_FALSE(vlr::trackInfo(&toc, 255, info));
}

TEST(Toc, AudioDetection)
{
    const DiscToc audioOnly = makeToc(1, { { false, 0 } }, 300);
    const DiscToc dataOnly = makeToc(1, { { true, 0 }, { true, 300 } }, 600);
    const DiscToc dataThenAudio = makeToc(1, { { true, 0 }, { false, 300 } }, 600);
    // Any audio track counts, wherever it sits, and null has none.
    EXPECT_TRUE(vlr::hasAudioTrack(&audioOnly));
    EXPECT_FALSE(vlr::hasAudioTrack(&dataOnly));
    EXPECT_TRUE(vlr::hasAudioTrack(&dataThenAudio));
    EXPECT_FALSE(vlr::hasAudioTrack(nullptr));
}

TEST(Toc, LayoutsATableCannotHoldAreRefused)
{
    // The layouts are: starts going backwards, a lead-out before the last start, 100 tracks, and
    // no tracks. Each gets a non-empty complaint from validateLayout, and buildMmcToc refuses
    // each.
    tavik::DiscLayout backwards { { { 1, false, 500 }, { 2, false, 400 } }, 900 };
    tavik::DiscLayout leadoutFirst { { { 1, false, 500 } }, 400 };
    tavik::DiscLayout tooMany;
    for (uint32_t i = 0; i < 100; ++i)
        tooMany.tracks.push_back({ static_cast<uint8_t>(i + 1), false, i * 10 });
    tooMany.leadout = 5000;
    DiscToc toc;
    tavik::DiscLayout empty;
    for (const tavik::DiscLayout* layout : { &backwards, &leadoutFirst, &tooMany, &empty }) {
        EXPECT_FALSE(tavik::validateLayout(*layout).empty());
        EXPECT_FALSE(tavik::buildMmcToc(*layout, toc.bytes, sizeof toc.bytes));
    }
}

} // namespace
