// The local store: where it is, what counts as a match, and saving without half-written files.
#include "local_store.h"
#include "loopback_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quenby;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

namespace {

// Builds a three-track disc whose offsets are in frames; its id 0x0f001d03 is set directly rather
// than computed, and every case below compares against it.
DiscIdentity threeTracks()
{
    DiscIdentity disc;
    disc.offsets = { 150, 900, 1463 };
    disc.leadout = 2378;
    disc.id = 0x0f001d03;
    return disc;
}

// Creates any missing parent folders first, so a case can place a file several levels deep, such
// as category/name/x.
void file(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::writeFile(path.string(), text);
}

} // namespace

// Each ScopedEnv sets its variable for its own scope and restores it when that scope ends, and
// std::nullopt unsets it, so each inner override holds only until its block closes.
TEST(LocalStore, RootFromTheEnvironment)
{
    ScopedEnv cddb("VELLORA_CDDB_DIR", "/x/cddb");
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv home("HOME", "/x/home");
    // VELLORA_CDDB_DIR wins over XDG_DATA_HOME and HOME whenever it is set.
    EXPECT_EQ("/x/cddb", storeRoot());
#ifdef _WIN32
    {
        // The user's roaming application data, whatever the XDG variables say.
        ScopedEnv noCddb("VELLORA_CDDB_DIR", std::nullopt);
        ScopedEnv appData("APPDATA", "C:\\x\\roaming");
        EXPECT_EQ(std::filesystem::path("C:\\x\\roaming\\Vellora\\cddb"), storeRoot());
    }
#else
    {
        ScopedEnv noCddb("VELLORA_CDDB_DIR", std::nullopt);
        EXPECT_EQ("/x/data/vellora/cddb", storeRoot());
        // An empty XDG_DATA_HOME counts as unset, so the root falls back to HOME followed by
        // .local/share.
        ScopedEnv noData("XDG_DATA_HOME", "");
        EXPECT_EQ("/x/home/.local/share/vellora/cddb", storeRoot());
    }
#endif
}

TEST(LocalStore, MatchesByIdAndTrackOffsets)
{
    const std::string entry = lookuptest::fixture("three_tracks.xmcd");
    const std::string otherDisc = lookuptest::fixture("same_id_other_offsets.xmcd");
    std::string noOffsets = "DISCID=aaaaaaaa,0F001D03\nTTITLE0=merged entry\n";
    std::string wrongId = "DISCID=12345678\nTTITLE0=misfiled\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // category/name -> text
        std::string category; // of the match, empty for none
        std::string firstTitle;
    };
    // A file matches only when its name is the disc id and its text agrees with the disc: the
    // offsets match, or, with no offsets listed, the DISCID line names the id, here in upper case.
    // Categories are searched in name order, so jazz is found before misc, and a non-matching
    // entry in blues does not stop the search from reaching rock.
    const Case cases[] = {
        { "filed under its id", { { "rock/0f001d03", entry } }, "rock", "Opening" },
        { "same id, other offsets: another disc", { { "rock/0f001d03", otherDisc } }, "", "" },
        { "the right one in a later category",
            { { "blues/0f001d03", otherDisc }, { "rock/0f001d03", entry } }, "rock", "Opening" },
        { "first category in name order", { { "misc/0f001d03", entry }, { "jazz/0f001d03", entry } }, "jazz",
            "Opening" },
        { "no offsets listed, id among several", { { "misc/0f001d03", noOffsets } }, "misc", "merged entry" },
        { "filed under our id, says another", { { "misc/0f001d03", wrongId } }, "", "" },
        { "other id", { { "rock/0f001d04", entry } }, "", "" },
        { "a folder where the file should be", { { "rock/0f001d03/x", entry } }, "", "" },
        { "empty store", {}, "", "" },
    };
    for (const auto& c : cases) {
        // Each case gets a fresh temporary root, so files from one case never leak into the next.
        ScopedTempDir root;
        for (const auto& [name, text] : c.files)
            file(root.path() / name, text);
        const auto found = findInStore(root.path(), threeTracks());
        EXPECT_EQ(!c.category.empty(), found.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(c.category, found->category) << c.name;
            EXPECT_EQ(c.firstTitle, found->entry.trackTitles.at(0)) << c.name;
        }
    }
    // A root that does not exist gives no match rather than an error.
    EXPECT_FALSE(findInStore("/nonexistent/vellora/store", threeTracks()));
}

TEST(LocalStore, SaveWritesWholeFilesUnderSafeNames)
{
    ScopedTempDir root;
    // Saving the same category and id twice must leave only the second text and exactly one entry
    // in the folder, which rules out a leftover temporary file beside it.
    ASSERT_TRUE(saveToStore(root.path(), "rock", "0f001d03", "TTITLE0=first\n"));
    ASSERT_TRUE(saveToStore(root.path(), "rock", "0f001d03", "TTITLE0=second\n")); // replaced whole
    const auto bytes = testsupport::readFile((root.path() / "rock" / "0f001d03").string());
    EXPECT_EQ("TTITLE0=second\n", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(
        1, std::distance(std::filesystem::directory_iterator(root.path() / "rock"), {})); // no leftovers
    // The saved text has neither offsets nor a DISCID line, yet it is still found under its file
    // name.
    const auto found = findInStore(root.path(), threeTracks());
    ASSERT_TRUE(found);
    EXPECT_EQ("second", found->entry.trackTitles.at(0));

    // Names from a server never leave the store folder.
    for (const auto& [category, id] :
        std::vector<std::pair<std::string, std::string>> { { "../escape", "0f001d03" }, { "rock", "../../x" },
            { "", "0f001d03" }, { "rock", "0F001D03" }, { "a b", "0f001d03" } })
        EXPECT_FALSE(saveToStore(root.path(), category, id, "x")) << category << " " << id;
    // Every name above is refused: a category with a parent step, an id with parent steps, an
    // empty category, an upper-case id and a category containing a space. Nothing may appear
    // beside the root.
    EXPECT_FALSE(std::filesystem::exists(root.path().parent_path() / "escape"));

    // A store that cannot be written: false, and no stray temporary file (POSIX permissions; root ignores
    // them).
#ifndef _WIN32
    if (geteuid() != 0) {
        // Mode 0500 leaves the category folder readable but not writable, so creating the entry
        // fails. It is set back to 0700 so the temporary folder can be removed.
        ScopedTempDir locked;
        std::filesystem::create_directories(locked.path() / "rock");
        ::chmod((locked.path() / "rock").c_str(), 0500);
        EXPECT_FALSE(saveToStore(locked.path(), "rock", "0f001d03", "x"));
        ::chmod((locked.path() / "rock").c_str(), 0700);
    }
#endif
    ScopedTempDir blocked;
    // A plain file named rock stands where the category folder must go, so the save can neither
    // create that folder nor enter it.
    file(blocked.path() / "rock", "a file where the category folder should be");
    EXPECT_FALSE(saveToStore(blocked.path(), "rock", "0f001d03", "x"));
}
