// The disc id the Windows build computes itself (table text, SHA-1, MusicBrainz base64) against libdiscid's,
// over tables made up at random: track counts, a first track past 1, long and short tracks.
#include "meta/musicbrainz_toc.h"

#include <nettle/sha1.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds the MusicBrainz id by hand: the table text, its SHA-1 with nettle, then the digest
// encoding. A refusal becomes a "refused: " string, so the comparison below fails with the error
// shown.
std::string ownId(int first, int last, const int offsets[100])
{
    std::string text, error;
    if (!vlr::meta::musicBrainzTocText(first, last, offsets, text, error))
        return "refused: " + error;
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    unsigned char digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    return vlr::meta::musicBrainzIdOfDigest(digest);
}

} // namespace

TEST(OwnDiscId, EqualsLibdiscidOnRandomTables)
{
    // The fixed seed makes every run check the same 300 tables.
    std::mt19937 random(20);
    for (int round = 0; round < 300; ++round) {
        // first falls in 1..3. last = first + (0..99-first), so it never exceeds 99, and a table
        // has at least one track.
        const int first = 1 + static_cast<int>(random() % 3);
        const int last = first + static_cast<int>(random() % (100 - first));
        // Each track adds 1..longest sectors, so n tracks add at most n*longest ≤ 300000. Example:
        // 10 tracks allow up to 30000 sectors each.
        const int longest = 300000 / (last - first + 1);
        int offsets[100] = {};
        // The first track starts anywhere from 150 to 549, which covers both the usual 150 and
        // longer pregaps.
        int at = 150 + static_cast<int>(random() % 400);
        for (int i = first; i <= last; ++i) {
            offsets[i] = at;
            at += 1 + static_cast<int>(random() % longest);
        }
        // Index 0 holds the lead-out, placed right after the last track.
        offsets[0] = at;
        std::string expected, error;
        ASSERT_TRUE(vlr::meta::musicBrainzDiscId(first, last, offsets, expected, error)) << error;
        EXPECT_EQ(ownId(first, last, offsets), expected)
            << "round " << round << ", tracks " << first << "-" << last;
    }
}

TEST(OwnDiscId, RefusesWhatMakesNoDisc)
{
    // Index 0 is the lead-out and indexes 1..3 are the track offsets; the remaining entries stay
    // zero.
    int offsets[100] = { 2378, 150, 900, 1463 };
    std::string text, error;
    EXPECT_TRUE(vlr::meta::musicBrainzTocText(1, 3, offsets, text, error));
    // The text has 2 hex digits each for first and last track, then 100 eight-digit fields
    // (lead-out plus tracks 1 to 99): 4 + 800 = 804 characters.
    EXPECT_EQ(text.size(), 804u);
    // 0x094A is 2378, the lead-out, and 0x96 is 150, the first offset.
    EXPECT_EQ(text.substr(0, 20),
        "0103"
        "0000094A"
        "00000096");
    struct Case {
        const char* what;
        int first, last, leadout, second;
    } cases[] = {
        { "no tracks", 2, 1, 2378, 900 },
        { "track 100", 1, 100, 2378, 900 },
        { "offsets out of order", 1, 3, 2378, 100 },
        { "a track past the lead-out", 1, 3, 1000, 900 },
    };
    for (const auto& c : cases) {
        // Only the numbers each case changes vary: first and last track, the lead-out, and track
        // 2's offset. Track 2 at 100 lies before track 1 at 150, and a lead-out of 1000 lies
        // before track 3 at 1463.
        int table[100] = { c.leadout, 150, c.second, 1463 };
        EXPECT_FALSE(vlr::meta::musicBrainzTocText(c.first, c.last, table, text, error)) << c.what;
    }
}
