// What the tag writer refuses, and what it makes of hostile values.
#include "full_tag_set.h"
#include "tags/tag_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScopedTempDir;
using namespace tags_test;

// Walks s as UTF-8. The lead byte sets the sequence length (0xxxxxxx one byte, 110xxxxx two,
// 1110xxxx three, 11110xxx four), and each following byte must be 10xxxxxx. A bad lead byte, a
// sequence cut off at the end, or an ASCII control below 0x20 or 0x7F (tab included) fails. "é" as
// C3 A9 passes: C3 >> 5 is 6, so two bytes, and A9 & 0xC0 is 0x80.
bool validUtf8WithoutControls(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 1 && (c < 0x20 || c == 0x7F)))
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

#ifndef _WIN32 // links and a FIFO
// Every path here is refused for writing and for reading, with the expected words in the error;
// the folder case expects an empty fragment, which any text contains, so only the refusal is
// checked there.
TEST(TagWriterRefuses, PathsThatAreNotPlainAudioFiles)
{
    ScopedTempDir dir;
    const std::string real = dir.file("real.mp3");
    writeMp3(real);
    const std::vector<uint8_t> realBytes = readFile(real);
    fs::create_symlink(real, dir.file("link.mp3"));
    fs::create_symlink(dir.file("nowhere.mp3"), dir.file("dangling.mp3"));
    ASSERT_EQ(0, ::mkfifo(dir.file("fifo.wav").c_str(), 0600));
    fs::create_directory(dir.file("folder.flac"));
    testsupport::writeFile(dir.file("text.mp3"), std::string(4000, 'x'));
    testsupport::writeFile(dir.file("text.wav"), std::string("RIFF\x10\0\0\0WAVEjunk\0\0\0\0", 20));
    testsupport::writeFile(dir.file("text.flac"), "fLaC but nothing after");
    testsupport::writeFile(dir.file("text.opus"), "OggS but nothing after");
    testsupport::writeFile(dir.file("text.ogg"), "OggS but nothing after");
    testsupport::writeFile(dir.file("text.wv"), "wvpk but nothing after");
    // A real WAV under an .aac name is refused by its extension alone, and the error lists the
    // accepted ones.
    writeWav(dir.file("sound.aac"));

    struct Case {
        const char* name;
        const char* expect; // in the error text
    } const cases[] = {
        { "link.mp3", "symbolic link" },
        { "dangling.mp3", "symbolic link" },
        { "fifo.wav", "not a regular file" },
        { "folder.flac", "" },
        { "missing.mp3", "No such file" },
        { "text.mp3", "MP3" },
        { "text.wav", "WAV" },
        { "text.flac", "FLAC" },
        { "text.opus", "Opus" },
        { "text.ogg", "Ogg Vorbis" },
        { "text.wv", "WavPack" },
        { "sound.aac", ".mp3, .wav, .flac, .opus, .ogg and .wv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(vlr::writeTags(dir.file(c.name), fullSet(), vlr::TagOptions {}, error));
        EXPECT_NE(std::string::npos, error.find(c.expect)) << error;
        vlr::TagSet read;
        error.clear();
        EXPECT_FALSE(vlr::readTags(dir.file(c.name), read, error)) << "reading is refused as well";
    }
    // Links are not followed: the target and the refused non-MP3 file keep their bytes, and
    // nothing appears behind the dangling link.
    EXPECT_EQ(realBytes, readFile(real)) << "the link's target is untouched";
    EXPECT_FALSE(fs::exists(dir.file("nowhere.mp3"))) << "nothing was created behind the dangling link";
    EXPECT_EQ(std::vector<uint8_t>(4000, 'x'), readFile(dir.file("text.mp3")))
        << "a file that is no MP3 stays as it was";
}

#endif

TEST(TagWriterCleans, HostileValuesBeforeTheyReachTheFile)
{
    VELLORA_LINUX_ONLY("the MP3 comes from the lame program");
    ScopedTempDir dir;
    const std::string file = dir.file("a.mp3");
    writeMp3(file);
    vlr::TagSet t;
    t.title = std::string("Bad\x01title\x7F with\ttab\xC2\x85 and \xFF\xFE broken \xE2\x82 bytes");
    t.artist = std::string(10u << 20, 'A'); // 10 MB
    t.album = std::string("Nul\0inside", 10);
    t.year = "next year";
    t.trackNumber = -4;
    t.trackTotal = 100000;
    t.genre = "   ";
    t.cover = std::vector<uint8_t>(1000, 'x'); // not an image
    t.coverMime = "image/png";
    std::string error;
    ASSERT_TRUE(vlr::writeTags(file, t, vlr::TagOptions {}, error)) << error;
    vlr::TagSet back;
    ASSERT_TRUE(vlr::readTags(file, back, error));
    EXPECT_TRUE(validUtf8WithoutControls(back.title)) << back.title;
    // Control bytes vanish, the tab turns into a space and U+0085 leaves nothing, so the title
    // starts "Badtitle with tab and "; the broken bytes after that need only leave valid UTF-8.
    EXPECT_EQ(0u, back.title.find("Badtitle with tab and ")) << back.title;
    // The 10 MB artist is cut to at most 1024 bytes but not emptied, which also keeps the whole
    // file under 64 KiB.
    EXPECT_LE(back.artist.size(), 1024u);
    EXPECT_GT(back.artist.size(), 0u);
    EXPECT_EQ("Nulinside", back.album);
    // A year that is no date reads back empty, track numbers of -4 and 100000 become 0, blank text
    // is emptied, and the NUL is cut out of the album rather than ending it.
    EXPECT_EQ("", back.year);
    EXPECT_EQ(0, back.trackNumber);
    EXPECT_EQ(0, back.trackTotal);
    EXPECT_EQ("", back.genre);
    EXPECT_TRUE(back.cover.empty()) << "a cover that is not a JPEG or PNG is dropped";
    EXPECT_LT(readFile(file).size(), 64u * 1024) << "the 10 MB text never reached the file";
}

} // namespace
