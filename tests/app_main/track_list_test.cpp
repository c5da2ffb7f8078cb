// The track list's rows without a window: ticks, the ticked-track searches the player relies on, titles
// from a lookup table and the length table.
#include "TrackList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vellora::TrackList;

std::string ticks(const TrackList& list)
{
    std::string out;
    for (int i = 0; i < list.count(); ++i)
        out += list.row(i)->ticked ? '1' : '0';
    return out;
}

// Tracks 2..6 (track 1 holds data, so it has no row), ticked as given.
TrackList discWithoutTrackOne(const std::string& pattern)
{
    TrackList list;
    for (uint32_t t = 2; t <= 6; ++t)
        list.add(t, 0, 1);
    for (int i = 0; i < list.count(); ++i)
        list.setTicked(i, pattern[static_cast<std::size_t>(i)] == '1');
    return list;
}

TEST(TrackList, RowsStartTickedWithTheirNumberAndPlayTime)
{
    TrackList list;
    list.add(1, 0, 5);
    list.add(12, 63, 59);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(0)->title, "Music 1");
    EXPECT_EQ(list.row(0)->playTime, "0:05");
    EXPECT_EQ(list.row(1)->title, "Music 12");
    EXPECT_EQ(list.row(1)->playTime, "63:59");
    EXPECT_EQ(ticks(list), "11");
    EXPECT_EQ(list.row(2), nullptr);
    EXPECT_EQ(list.row(-1), nullptr);
    EXPECT_EQ(list.indexOfTrack(12), 1);
    EXPECT_EQ(list.indexOfTrack(2), -1);
}

TEST(TrackList, TickCommandsAndCount)
{
    TrackList list = discWithoutTrackOne("11111");
    EXPECT_TRUE(list.flip(1));
    EXPECT_FALSE(list.flip(5)) << "no such row";
    EXPECT_FALSE(list.flip(-1));
    EXPECT_EQ(ticks(list), "10111");
    EXPECT_EQ(list.tickedCount(), 4);
    list.invert();
    EXPECT_EQ(ticks(list), "01000");
    list.tickNone();
    EXPECT_EQ(list.tickedCount(), 0);
    list.tickAll();
    EXPECT_EQ(ticks(list), "11111");
    list.setTicked(9, false); // out of range: ignored
    EXPECT_EQ(list.tickedCount(), 5);
}

TEST(TrackList, TickedTrackSearchesStartAtTheRowOfTheTrack)
{
    struct Case {
        const char* ticks; // rows of tracks 2..6
        uint32_t from;
        uint32_t next;
        uint32_t previous;
    };
    const Case cases[] = {
        { "11111", 4, 4, 4 }, // the track's own row counts
        { "10001", 3, 6, 2 },
        { "10001", 6, 6, 6 },
        { "01110", 2, 3, 0 }, // nothing ticked above
        { "01110", 6, 0, 5 }, // nothing ticked below
        { "11111", 1, 0, 0 }, // no row holds track 1: the search ends, it does not skip ahead
        { "11111", 7, 0, 0 }, // past the last track
        { "11111", 0, 0, 0 },
        { "00000", 4, 0, 0 },
    };
    for (const Case& c : cases) {
        const TrackList list = discWithoutTrackOne(c.ticks);
        EXPECT_EQ(list.nextTicked(c.from), c.next) << c.ticks << " from " << c.from;
        EXPECT_EQ(list.previousTicked(c.from), c.previous) << c.ticks << " from " << c.from;
    }
}

TEST(TrackList, TitlesComeFromTheSlotOfEachRowsTrack)
{
    TrackList list = discWithoutTrackOne("10101");
    TitleTable table;
    std::memset(&table, 0, sizeof table);
    std::strcpy(table.Titles[0], "for the data track");
    std::strcpy(table.Titles[1], "Zwei");
    std::strcpy(table.Titles[3], "Vier \xC3\xBC");
    std::memset(table.Titles[5], 'x', VLR_TITLE_SIZE); // a full slot without its terminating zero
    list.applyTitles(table);
    EXPECT_EQ(list.row(0)->title, "Zwei");
    EXPECT_EQ(list.row(1)->title, "") << "an empty slot empties the row's title";
    EXPECT_EQ(list.row(2)->title, "Vier \xC3\xBC");
    EXPECT_EQ(list.row(4)->title, std::string(VLR_TITLE_SIZE, 'x'));
    EXPECT_EQ(ticks(list), "10101") << "titles leave the ticks alone";
}

TEST(TrackList, LengthsAreKeptByTrackNumberAcrossDiscs)
{
    TrackList list;
    list.setLength(1, 4242);
    list.setLength(99, 7);
    list.setLength(100, 5); // outside the table: ignored
    list.clear();
    list.add(2, 0, 1);
    list.setLength(2, 80);
    EXPECT_EQ(list.length(1), 4242) << "a track missing from the next disc keeps its entry";
    EXPECT_EQ(list.length(2), 80);
    EXPECT_EQ(list.length(99), 7);
    EXPECT_EQ(list.length(100), 0);
}

} // namespace
