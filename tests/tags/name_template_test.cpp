// File names from name templates: folders, fallbacks, refused templates, hostile titles.
#include "common/name_template.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<std::string>;

// Baseline fields with every value set; the cases copy it and clear one field at a time.
vlr::NameFields fields()
{
    vlr::NameFields f;
    f.artist = "Artist";
    f.album = "Album";
    f.title = "Title";
    f.year = "1997";
    f.track = 3;
    return f;
}

// The empty pattern gives the usual name, the track padded to two digits and then the title, or
// "Track NN" without a title; a missing artist or album becomes the Unknown words; folders split
// on slash or backslash, empty parts are dropped, %% is a literal %, and a template with an
// unknown code or an empty file name falls back to the usual name. The extension goes on the last
// part only.
TEST(NameTemplate, ExpandsIntoFoldersAndAFileName)
{
    vlr::NameFields noTitle = fields();
    noTitle.title.clear();
    vlr::NameFields unknown;
    unknown.track = 12;
    vlr::NameFields noYear = fields();
    noYear.year.clear();
    struct Case {
        const char* pattern;
        vlr::NameFields f;
        Parts expected;
    } const cases[] = {
        { "", fields(), { "03 Title.mp3" } },
        { "", noTitle, { "Track 03.mp3" } },
        { "%A/%D/%N %T", fields(), { "Artist", "Album", "03 Title.mp3" } },
        { "%A/%D/%N %T", unknown, { "Unknown Artist", "Unknown Album", "12 Track 12.mp3" } },
        { "%Y/%A - %T", fields(), { "1997", "Artist - Title.mp3" } },
        { "%Y/%T", noYear, { "Title.mp3" } }, // an empty folder part is left out
        { "/abs//%T", fields(), { "abs", "Title.mp3" } },
        { "a\\b/%T", fields(), { "a", "b", "Title.mp3" } },
        { "100%% %T", fields(), { "100% Title.mp3" } },
        { "%A/%Q", fields(), { "03 Title.mp3" } }, // refused: the usual name
        { "%T/", fields(), { "03 Title.mp3" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.expected, vlr::expandNameTemplate(c.pattern, c.f, ".mp3"));
    }
}

// checkNameTemplate returns false and puts the reason in error: an unknown code is quoted, a lone
// % at the end is refused, and so is a file name made of a space and two dots.
TEST(NameTemplate, CheckSaysWhatIsWrong)
{
    std::string error;
    EXPECT_TRUE(vlr::checkNameTemplate("%A/%D/%N %T (%Y) 100%%", error));
    EXPECT_FALSE(vlr::checkNameTemplate("%A/%x", error));
    EXPECT_NE(std::string::npos, error.find("%x")) << error;
    EXPECT_FALSE(vlr::checkNameTemplate("%T %", error));
    EXPECT_FALSE(vlr::checkNameTemplate("%A/ ..", error));
    EXPECT_NE(std::string::npos, error.find("file name")) << error;
}

// Whatever the fields hold, every part must be a usable single path component of at most 255
// bytes, and shortening must keep the extension at the end.
TEST(NameTemplate, HostileTitlesNeverLeaveTheFolder)
{
    vlr::NameFields f;
    f.artist = "..";
    f.album = "../../etc";
    f.title = std::string("/\\x\x01y") + std::string(600, 'e');
    f.year = ".";
    f.track = 1;
    for (const char* pattern : { "%A/%D/%T", "%Y/%A/%D/%N %T", "" }) {
        SCOPED_TRACE(pattern);
        const Parts parts = vlr::expandNameTemplate(pattern, f, ".flac");
        ASSERT_FALSE(parts.empty());
        for (const std::string& part : parts) {
            EXPECT_FALSE(part.empty());
            EXPECT_NE(".", part);
            EXPECT_NE("..", part);
            EXPECT_EQ(std::string::npos, part.find_first_of("/\\\x01")) << part;
            EXPECT_LE(part.size(), 255u);
        }
        EXPECT_TRUE(parts.back().ends_with(".flac"));
    }
}

} // namespace
