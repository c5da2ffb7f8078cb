// Disc ids against published vectors, and the model's own rules (text cleaning, compilations).
#include "meta/disc_metadata.h"
#include "meta/musicbrainz_id.h"

#include <gtest/gtest.h>

using namespace vlr::meta;

namespace {

// Numbers the tracks from 1 in the order of the offsets; dataTracks lists the track numbers to
// flag as data.
DiscQuery queryOf(const std::vector<uint32_t>& offsets, uint32_t leadout, std::vector<int> dataTracks = {})
{
    DiscQuery q;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const bool data = std::find(dataTracks.begin(), dataTracks.end(), number) != dataTracks.end();
        q.tracks.push_back({ number, offsets[i], data });
    }
    q.leadout = leadout;
    return q;
}

} // namespace

TEST(DiscIds, PublishedVectors)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> offsets;
        uint32_t leadout;
        std::vector<int> data;
        const char* musicBrainz;
        const char* freedb; // empty: not published for that table
    } cases[] = {
        // libdiscid's own test of discid_put.
        { "22 tracks",
            { 150, 9700, 25887, 39297, 53795, 63735, 77517, 94877, 107270, 123552, 135522, 148422, 161197,
                174790, 192022, 205545, 218010, 228700, 239590, 255470, 266932, 288750 },
            303602, {}, "xUp1F2NkfP8s8jaeFn_Av3jNEI4-", "370fce16" },
        // The MusicBrainz server's disc id lookup test.
        { "9 tracks", { 150, 6614, 32287, 54041, 61236, 88129, 92729, 115276, 153877 }, 189343, {},
            "IeldkVfIh1wep_M8CMuDvA0nQ7Q-", "" },
        // An enhanced CD: the data track and the gap before it are left out of the disc id, not the freedb
        // id.
        { "enhanced CD", { 150, 12767, 40487, 63225, 93410, 118115, 151865, 184340, 215260, 247455, 281735 },
            333801, { 11 }, "9AQWqQ0eCCwktwPPrIUIYkUw2Uo-", "9e11600b" },
        // A 33-sector pregap before track 1.
        { "pregap", { 183, 107633, 179103, 284840 }, 356440, {}, "Grk0WAJTlMgchS.Qilu8OSGvxGg-", "3e128e04" },
        // The freedb vectors every CDDB client knows.
        { "short disc", { 150, 900, 1463 }, 2378, {}, "", "0f001d03" },
        { "first track late", { 182, 18087, 38307 }, 342085, {}, "", "0f11cf03" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiscIds ids;
        std::string error;
        ASSERT_TRUE(discIdsFor(queryOf(c.offsets, c.leadout, c.data), ids, error)) << error;
        // An empty expected id skips that check, as the field comment on freedb says; the first
        // character is the string's terminator.
        if (*c.musicBrainz) {
            EXPECT_EQ(ids.musicBrainz, c.musicBrainz);
        }
        if (*c.freedb) {
            EXPECT_EQ(ids.freedb, c.freedb);
        }
    }
}

TEST(DiscIds, TocTextAndBrokenTables)
{
    DiscIds ids;
    std::string error;
    ASSERT_TRUE(discIdsFor(queryOf({ 150, 900, 1463 }, 2378), ids, error));
    // The toc text is the first track, the track count, the lead-out, then each offset, joined
    // with plus signs.
    EXPECT_EQ(ids.toc, "1+3+2378+150+900+1463");
    // The broken tables are no tracks at all, two tracks at one offset, and a lead-out equal to
    // the last track's offset.
    for (const auto& broken : { queryOf({}, 2378), queryOf({ 150, 150 }, 2378), queryOf({ 150, 900 }, 900) })
        EXPECT_FALSE(discIdsFor(broken, ids, error));
}

TEST(DiscMetadataModel, CleanTextKeepsTextAndDropsWhatCannotBeShown)
{
    struct Case {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        { "Plain title", 1024, "Plain title" }, { "Tab\there\nand\r\nthere", 1024, "Tab here and there" },
        { std::string("nul\0byte", 8), 1024, "nulbyte" }, { "C1 \xC2\x85 next line", 1024, "C1 next line" },
        { "Latin-1 caf\xE9", 1024, "Latin-1 caf\xEF\xBF\xBD" },
        { "overlong \xC0\xAF slash", 1024, "overlong \xEF\xBF\xBD\xEF\xBF\xBD slash" },
        { "\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5" }, // cut between characters, never inside one
        { "   ", 1024, "" },
        { "../../etc/passwd", 1024, "../../etc/passwd" }, // only file names made from it need more care
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanText(c.in, c.max), c.out) << c.in;
}

TEST(DiscMetadataModel, CompilationArtistsAndSourceNames)
{
    DiscMetadata d;
    d.albumArtist = "Various Artists";
    // Track 1 has its own artist and track 2 has an empty one.
    d.tracks = { { 1, "One", "Alpha", "", "", "", "", "" }, { 2, "Two", "", "", "", "", "", "" } };
    // The compilation flag holds here, and the test expects it to clear once track 1's artist is
    // also "Various Artists".
    EXPECT_TRUE(d.variousArtists());
    EXPECT_EQ(d.artistOf(1), "Alpha");
    EXPECT_EQ(d.artistOf(2), "Various Artists");
    // A track number beyond the list gives a null pointer.
    EXPECT_EQ(d.track(3), nullptr);
    d.tracks[0].artist = "Various Artists";
    EXPECT_FALSE(d.variousArtists());

    // Each of these sources must survive the round trip through its name; "none" and "web" are not
    // accepted names.
    for (Source s : { Source::LocalStore, Source::CdText, Source::MusicBrainz, Source::Cddb }) {
        Source back = Source::None;
        EXPECT_TRUE(sourceFromName(sourceName(s), back));
        EXPECT_EQ(back, s);
    }
    Source none;
    EXPECT_FALSE(sourceFromName("none", none));
    EXPECT_FALSE(sourceFromName("web", none));
}
