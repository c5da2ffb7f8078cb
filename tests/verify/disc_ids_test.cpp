// AccurateRip disc ids and entry paths against published tables of contents, enhanced CDs included.
#include "verify/disc_ids.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using namespace vlr::verify;

// Tables are written with the addresses the sources use: absolute (150 = the first sector).
DiscLayout absolute(
    std::initializer_list<uint32_t> audio, std::initializer_list<uint32_t> data, uint32_t leadout)
{
    // Absolute addresses become the layout's by subtracting 150. Numbers run on from the audio
    // tracks into the data tracks, so here data tracks always follow the audio.
    DiscLayout disc;
    uint32_t n = 0;
    for (uint32_t a : audio)
        disc.tracks.push_back({ ++n, a - 150, true });
    for (uint32_t d : data)
        disc.tracks.push_back({ ++n, d - 150, false });
    disc.leadout = leadout - 150;
    return disc;
}

TEST(DiscIds, PublishedVectors)
{
    // The label, the layout and the expected AccurateRip name for each case.
    struct Case {
        const char* what;
        DiscLayout disc;
        const char* name;
    } cases[] = {
        { "three tracks", absolute({ 150, 75408, 130223 }, {}, 336103),
            "dBAR-003-00084264-001cc184-19117f03" },
        { "one track", absolute({ 150 }, {}, 279187), "dBAR-001-000441fd-000883fb-020e8801" },
        { "33-sector pregap", absolute({ 183, 107633, 179103, 284840 }, {}, 356440),
            "dBAR-004-000e26d9-00380804-3e128e04" },
        { "22 tracks",
            absolute({ 150, 9700, 25887, 39297, 53795, 63735, 77517, 94877, 107270, 123552, 135522, 148422,
                         161197, 174790, 192022, 205545, 218010, 228700, 239590, 255470, 266932, 288750 },
                {}, 303602),
            "dBAR-022-00340bc2-0343cfc1-370fce16" },
        // Enhanced CD: the lead-out is the end of the data session, not of the audio.
        { "enhanced CD",
            absolute({ 150, 12767, 40487, 63225, 93410, 118115, 151865, 184340, 215260, 247455 }, { 281735 },
                333801),
            "dBAR-010-00164419-00b9f6e2-9e11600b" },
        { "enhanced CD 2",
            absolute(
                { 150, 15687, 31841, 51016, 66616, 81352, 99559, 116070, 133243, 149997, 161710, 177832 },
                { 207256 }, 210535),
            "dBAR-012-0013bd5a-00b8d489-c60af50d" },
        { "small synthetic", absolute({ 150, 650, 950 }, {}, 1550), "dBAR-003-00000a8c-00002329-0d001203" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accurateRipId(c.disc).name(), c.name);
    }
    // The path puts the last three hex digits of id1 in front as directories, last digit first.
    // For example, 0013bd5a gives a/5/d.
    EXPECT_EQ(accurateRipId(cases[5].disc).path(), "a/5/d/dBAR-012-0013bd5a-00b8d489-c60af50d.bin");
    EXPECT_EQ(accurateRipId(cases[6].disc).path(), "c/8/a/dBAR-003-00000a8c-00002329-0d001203.bin");
}

TEST(DiscIds, DataTrackFirstIsLeftOutOfTheSums)
{
    // Mixed mode: audio tracks are counted from 1 among themselves; the data track only enters the freedb id.
    const DiscLayout mixed { { { 1, 0, false }, { 2, 1000, true }, { 3, 2000, true } }, 3000 };
    const DiscLayout audioOnly { { { 1, 1000, true }, { 2, 2000, true } }, 3000 };
    const AccurateRipId a = accurateRipId(mixed);
    const AccurateRipId b = accurateRipId(audioOnly);
    EXPECT_EQ(a.audioTracks, 2u);
    // Equal id1 and id2 show the leading data track changes neither sum. The freedb id's low byte
    // still counts all three tracks.
    EXPECT_EQ(a.id1, b.id1);
    EXPECT_EQ(a.id2, b.id2);
    EXPECT_EQ(a.freedb & 0xFF, 3u);
}

TEST(DiscIds, LayoutFromTableOfContents)
{
    // bytes[2] and bytes[3] hold the first and last track numbers. Each 8-byte descriptor from
    // byte 4 has the control at 1, the track number at 2 (0xAA for the lead-out) and the address's
    // low two bytes at 6 and 7.
    DiscToc toc {};
    const uint32_t starts[] = { 0, 500, 800, 30000 };
    toc.bytes[2] = 1;
    toc.bytes[3] = 3;
    for (int n = 0; n < 4; ++n) {
        uint8_t* d = toc.bytes + 4 + 8 * n;
        // Control 0x14 marks the third descriptor as a data track.
        d[1] = n == 2 ? 0x14 : 0x10;
        d[2] = n == 3 ? 0xAA : static_cast<uint8_t>(n + 1);
        d[6] = static_cast<uint8_t>(starts[n] >> 8);
        d[7] = static_cast<uint8_t>(starts[n]);
    }
    auto disc = layoutOf(toc);
    ASSERT_TRUE(disc);
    ASSERT_EQ(disc->tracks.size(), 3u);
    EXPECT_EQ(disc->tracks[1].start, 500u);
    EXPECT_FALSE(disc->tracks[2].audio);
    EXPECT_EQ(disc->leadout, 30000u);
    EXPECT_EQ(audioTrackIndexes(*disc), (std::vector<size_t> { 0, 1 }));

    // Addresses going backwards, a missing lead-out, an impossible track range: refused.
    DiscToc backwards = toc;
    // Track 2's high address byte becomes 0x7F, giving 0x7FF4 = 32756. That is past track 3's 800.
    backwards.bytes[4 + 8 + 6] = 0x7F;
    EXPECT_FALSE(layoutOf(backwards));
    DiscToc noLeadout = toc;
    // The fourth descriptor is renumbered 4 instead of 0xAA, so no lead-out is found.
    noLeadout.bytes[4 + 24 + 2] = 4;
    EXPECT_FALSE(layoutOf(noLeadout));
    DiscToc empty {};
    EXPECT_FALSE(layoutOf(empty));
}

TEST(DiscIds, TrackLengthsEndTheAudioSessionBeforeItsGap)
{
    // Less 150, the tracks start at 0, 19850 and 59850, and the lead-out is 69850.
    const DiscLayout enhanced = absolute({ 150, 20000 }, { 60000 }, 70000);
    EXPECT_EQ(trackSectors(enhanced, 0), 19850u);
    // The audio session ends 11400 sectors before the data track: 59850 - 19850 - 11400.
    EXPECT_EQ(trackSectors(enhanced, 1), 60000u - 20000u - 11400u);
    // The data track runs to the lead-out, 69850 - 59850; index 3 is past the last track and gives
    // 0.
    EXPECT_EQ(trackSectors(enhanced, 2), 10000u);
    EXPECT_EQ(trackSectors(enhanced, 3), 0u);
    const DiscLayout plain = absolute({ 150, 20000 }, {}, 70000);
    // With no data track the last audio track runs to the lead-out: 69850 - 19850.
    EXPECT_EQ(trackSectors(plain, 1), 50000u);
}

} // namespace
