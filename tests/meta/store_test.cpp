// The local store as a source: what it reads from xmcd entries and what it writes back.
#include "meta/local_store_provider.h"
#include "test_support.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vlr::meta;
namespace fs = std::filesystem;

namespace {

// The same three-track disc as the MusicBrainz tests. Its entries are filed under 0f001d03, the
// name a lookup of this disc must find.
DiscQuery threeTracks()
{
    DiscQuery q;
    q.tracks = { { 1, 150, false }, { 2, 900, false }, { 3, 1463, false } };
    q.leadout = 2378;
    return q;
}

class Store : public ::testing::Test {
protected:
    // Looks up threeTracks() in the store that VELLORA_CDDB_DIR names, with a cancel flag that is
    // never set.
    LookupResult lookUp()
    {
        std::atomic<bool> cancel { false };
        return LocalStoreProvider().lookup(threeTracks(), cancel);
    }
    // Writes text as this disc's entry in category, creating the category folder first.
    void file(const std::string& category, const std::string& text)
    {
        fs::create_directories(dir_.path() / category);
        testsupport::writeFile((dir_.path() / category / "0f001d03").string(), text);
    }
    // dir_ is declared before env_, so it is built first and its path exists when env_ points
    // VELLORA_CDDB_DIR at it.
    testsupport::ScopedTempDir dir_;
    testsupport::ScopedEnv env_ { "VELLORA_CDDB_DIR", dir_.path().string() };
};

} // namespace

TEST_F(Store, CompilationEntrySplitsArtistsAndKeepsYearGenreAndNotes)
{
    file("misc", metatest::fixture("compilation.xmcd"));
    const LookupResult r = lookUp();
    ASSERT_EQ(r.candidates.size(), 1u);
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.source, Source::LocalStore);
    EXPECT_EQ(d.albumArtist, "Various");
    EXPECT_EQ(d.album, "Harbour Nights");
    EXPECT_EQ(d.year, 2003);
    EXPECT_EQ(d.genre, "Ambient Pop");
    EXPECT_EQ(d.comment, "Recorded live\nat the pier"); // the entry's \\n is a line break
    EXPECT_EQ(d.cddbCategory, "misc");
    EXPECT_EQ(d.freedbId, "0f001d03");
    ASSERT_EQ(d.tracks.size(), 3u);
    EXPECT_EQ(d.tracks[0].artist, "Lumen Choir");
    EXPECT_EQ(d.tracks[0].title, "Pier");
    EXPECT_EQ(d.tracks[1].artist, "Dax Ferro"); // split on the first " / " only
    EXPECT_EQ(d.tracks[1].title, "Gull / Tern");
    EXPECT_EQ(d.tracks[2].title, "Wake"); // a value over two lines
}

TEST_F(Store, EachTrackTitleWithAnArtistIsSplitOnItsOwn)
{
    file("rock", metatest::fixture("one_artist.xmcd"));
    const LookupResult r = lookUp();
    ASSERT_EQ(r.candidates.size(), 1u);
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.albumArtist, "Mira Holt");
    EXPECT_EQ(d.album, "Tides / Remixed");
    EXPECT_EQ(d.year, 0); // not a year
    EXPECT_EQ(d.tracks[0].title, "Low Tide");
    EXPECT_EQ(d.tracks[0].artist, "");
    EXPECT_EQ(d.tracks[1].title, "Reprise"); // "Artist / Title", though no other track has one
    EXPECT_EQ(d.tracks[1].artist, "Signal Fires");
    // One track with an artist of its own, other than the album's, is enough for variousArtists().
    EXPECT_TRUE(d.variousArtists());
}

TEST_F(Store, DiscTitleAloneNamesTheArtistToo)
{
    file("rock",
        "# xmcd\nDISCID=0f001d03\nDTITLE=Eponymous\nTTITLE0=One\nTTITLE1=Eponymous / Two\nTTITLE2=\n");
    const LookupResult r = lookUp();
    ASSERT_EQ(r.candidates.size(), 1u);
    const DiscMetadata& d = r.candidates[0];
    EXPECT_EQ(d.album, "Eponymous");
    // With no " / " in DTITLE, the whole title names both the album and the artist. A track
    // prefixed with that same artist then counts as the album's own.
    EXPECT_EQ(d.albumArtist, "Eponymous");
    EXPECT_EQ(d.tracks[1].title, "Two");
    EXPECT_EQ(d.tracks[1].artist, "") << "the album's own artist";
    EXPECT_FALSE(d.variousArtists());
}

TEST_F(Store, NothingFiledIsNotFound)
{
    const LookupResult r = lookUp();
    EXPECT_TRUE(r.candidates.empty());
    EXPECT_FALSE(r.failed);
}

TEST_F(Store, SavedDiscReadsBackTheSame)
{
    DiscMetadata d;
    d.albumArtist = "Various Artists";
    // The backslash, the 300-character tail and the non-ASCII 250-character title below must all
    // read back equal.
    d.album = "Back\\slash and a very long name " + std::string(300, 'x');
    d.year = 1987;
    d.genre = "Folk";
    d.comment = "two\nlines";
    d.cddbCategory = "folk";
    d.tracks = { { 1, "Pier", "Lumen Choir", "", "", "", "", "" },
        { 2, "Gull", "Various Artists", "", "", "", "", "" },
        { 3, "\xE6\x97\xA5\xE6\x9C\xAC " + std::string(250, 'y'), "Nell Osei", "", "", "", "", "" } };
    std::string error;
    // Saves under dir_, the folder the lookups read, so the read-back below sees this entry.
    ASSERT_TRUE(saveToLocalStore(dir_.path(), d, threeTracks(), error)) << error;
    EXPECT_TRUE(fs::is_regular_file(dir_.path() / "folk" / "0f001d03"));
    for (const auto& entry : fs::directory_iterator(dir_.path() / "folk"))
        EXPECT_EQ(entry.path().filename(), "0f001d03"); // nothing left aside

    const LookupResult r = lookUp();
    ASSERT_EQ(r.candidates.size(), 1u);
    const DiscMetadata& back = r.candidates[0];
    EXPECT_EQ(back.album, d.album);
    EXPECT_EQ(back.albumArtist, d.albumArtist);
    EXPECT_EQ(back.year, 1987);
    EXPECT_EQ(back.genre, "Folk");
    EXPECT_EQ(back.comment, "two\nlines"); // the line break survives the round trip
    EXPECT_EQ(back.cddbCategory, "folk");
    EXPECT_EQ(back.tracks[0].artist, "Lumen Choir");
    EXPECT_EQ(back.artistOf(2), "Various Artists"); // the album artist's own track
    EXPECT_EQ(back.tracks[2].title, d.tracks[2].title);
    EXPECT_EQ(back.tracks[2].artist, "Nell Osei");

    // Saving again replaces the entry; a category that is not CDDB's goes to misc.
    d.cddbCategory = "../../etc";
    d.album = "Second";
    ASSERT_TRUE(saveToLocalStore(dir_.path(), d, threeTracks(), error)) << error;
    // The second save lands in misc, and the ../../etc category is not used as a path.
    const auto saved = testsupport::readFile((dir_.path() / "misc" / "0f001d03").string());
    // DTITLE is written as the album artist, " / ", then the album.
    EXPECT_NE(std::string(saved.begin(), saved.end()).find("\nDTITLE=Various Artists / Second\n"),
        std::string::npos);
}

TEST_F(Store, SavingNeverWritesThroughALink)
{
    // Runs only on Linux, where the test can make symbolic links.
    VELLORA_LINUX_ONLY("symbolic links");
    testsupport::ScopedTempDir elsewhere;
    const std::string victim = elsewhere.file("victim");
    testsupport::writeFile(victim, "untouched");
    fs::create_directories(dir_.path() / "misc");
    // The target itself a link: replaced by the new entry, the file it points to stays as it was.
    fs::create_symlink(victim, dir_.path() / "misc" / "0f001d03");
    DiscMetadata d;
    d.album = "Safe";
    d.tracks = { { 1, "a", "", "", "", "", "", "" } };
    std::string error;
    ASSERT_TRUE(saveToLocalStore(dir_.path(), d, threeTracks(), error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir_.path() / "misc" / "0f001d03"));
    auto bytes = testsupport::readFile(victim);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "untouched");

    // The store is not a folder: a clear error, nothing written.
    const fs::path notAFolder = elsewhere.path() / "plainfile";
    testsupport::writeFile(notAFolder.string(), "x");
    EXPECT_FALSE(saveToLocalStore(notAFolder, d, threeTracks(), error));
    EXPECT_FALSE(error.empty());
}
