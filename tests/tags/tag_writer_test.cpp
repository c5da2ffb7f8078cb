// Tags written into real MP3, WAV, FLAC and WavPack files and read back; the audio around them stays as it
// was.
#include "full_tag_set.h"
#include "tags/tag_writer.h"
#include "test_support.h"

#include <fileref.h>
#include <gtest/gtest.h>
#include <tpropertymap.h>

#include <algorithm>
#include <cstring>

namespace {

using testsupport::readFile;
using testsupport::ScopedTempDir;
using namespace tags_test;

// The names of the fields that differ, so a failure says which.
std::string differences(const vlr::TagSet& a, const vlr::TagSet& b)
{
    // Collects one line per differing field, so an empty result means the two sets agree. Tests
    // compare it against "" so that a failure prints the whole list.
    std::string out;
    const auto text = [&](const char* name, const std::string& x, const std::string& y) {
        if (x != y)
            out += std::string(name) + ": \"" + x + "\" vs \"" + y + "\"\n";
    };
    // Integer fields are compared through their decimal text, which lets them share the same
    // reporting path as the strings.
    const auto number
        = [&](const char* name, int x, int y) { text(name, std::to_string(x), std::to_string(y)); };
    text("album", a.album, b.album);
    text("albumArtist", a.albumArtist, b.albumArtist);
    text("title", a.title, b.title);
    text("artist", a.artist, b.artist);
    number("trackNumber", a.trackNumber, b.trackNumber);
    number("trackTotal", a.trackTotal, b.trackTotal);
    number("discNumber", a.discNumber, b.discNumber);
    number("discTotal", a.discTotal, b.discTotal);
    text("year", a.year, b.year);
    text("genre", a.genre, b.genre);
    text("isrc", a.isrc, b.isrc);
    text("catalog", a.catalog, b.catalog);
    text("catalogNumber", a.catalogNumber, b.catalogNumber);
    text("mbReleaseId", a.mbReleaseId, b.mbReleaseId);
    text("mbReleaseGroupId", a.mbReleaseGroupId, b.mbReleaseGroupId);
    text("mbRecordingId", a.mbRecordingId, b.mbRecordingId);
    text("mbTrackId", a.mbTrackId, b.mbTrackId);
    text("mbAlbumArtistId", a.mbAlbumArtistId, b.mbAlbumArtistId);
    text("mbDiscId", a.mbDiscId, b.mbDiscId);
    text("freedbId", a.freedbId, b.freedbId);
    text("coverMime", a.coverMime, b.coverMime);
    // Cover bytes and gains are only flagged, not printed, since their contents are not readable
    // text.
    if (a.cover != b.cover)
        out += "cover bytes differ\n";
    if (a.trackGain != b.trackGain)
        out += "track gain differs\n";
    if (a.albumGain != b.albumGain)
        out += "album gain differs\n";
    return out;
}

// Compares through uint8_t, so a pattern byte above 0x7F still matches where char is signed.
bool sameByte(uint8_t a, char b)
{
    return a == static_cast<uint8_t>(b);
}

size_t find(const std::vector<uint8_t>& bytes, const std::string& what)
{
    // Returns the offset of the first occurrence, or npos when the pattern is absent.
    const auto it = std::search(bytes.begin(), bytes.end(), what.begin(), what.end(), sameByte);
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

size_t rfind(const std::vector<uint8_t>& bytes, const std::string& what)
{
    // Like find, but std::find_end gives the last occurrence. Equal results from find and rfind
    // mean the pattern occurs exactly once.
    const auto it = std::find_end(bytes.begin(), bytes.end(), what.begin(), what.end(), sameByte);
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

// Size of the ID3v2 tag at the start of an MP3 (header included), 0 when there is none.
size_t id3v2Size(const std::vector<uint8_t>& bytes)
{
    // Anything shorter than the 10-byte header, or not starting with "ID3", has no tag.
    if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    // The size field is a syncsafe integer made of four 7-bit bytes. For bytes 6 to 9 of 0, 0, 2,
    // 1 the body is 2 << 7 | 1 = 257, so the function returns 267.
    const size_t body = (bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
    // Flag bit 0x10 of byte 5 marks a 10-byte footer, which also sits before the audio.
    return 10 + body + ((bytes[5] & 0x10) ? 10 : 0);
}

// One format to round-trip. It holds the display name for SCOPED_TRACE, the extension that picks
// the fixture writer, and the ID3 version passed in TagOptions.
struct RoundTripCase {
    const char* name;
    const char* extension;
    vlr::Id3Version version;
    // When set, this replaces the expected year before comparing; null keeps fullSet's year.
    const char* yearReadBack; // ID3v2.3 has only a year frame for the date
};
// Each case writes a fresh file named t plus its extension in the same temp dir. Only the MP3
// entries vary the ID3 version.
const RoundTripCase kRoundTrips[] = {
    { "mp3 ID3v2.3", ".mp3", vlr::Id3Version::V23, nullptr },
    { "mp3 ID3v2.4", ".mp3", vlr::Id3Version::V24, nullptr },
    { "wav", ".wav", vlr::Id3Version::V23, nullptr },
    { "flac", ".flac", vlr::Id3Version::V23, nullptr },
    { "wavpack", ".wv", vlr::Id3Version::V23, nullptr },
};

TEST(TagWriter, EveryFieldReadsBackInEachFormat)
{
    VELLORA_LINUX_ONLY("the files come from the lame, flac and wavpack programs");
    ScopedTempDir dir;
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string("t") + c.extension);
        const std::string ext = c.extension;
        // Picks the fixture writer by extension. Any extension not listed here falls through to
        // FLAC.
        ext == ".mp3"       ? writeMp3(file)
            : ext == ".wav" ? writeWav(file)
            : ext == ".wv"  ? writeWavPack(file)
                            : writeFlac(file);
        vlr::TagOptions options;
        options.id3Version = c.version;
        std::string error;
        // On failure writeTags leaves its message in error, which the assertion prints.
        ASSERT_TRUE(vlr::writeTags(file, fullSet(), options, error)) << error;
        vlr::TagSet back;
        ASSERT_TRUE(vlr::readTags(file, back, error)) << error;
        vlr::TagSet expected = fullSet();
        if (c.yearReadBack)
            expected.year = c.yearReadBack;
        // Every field must survive the write and the read, including the cover bytes and both
        // gains.
        EXPECT_EQ("", differences(expected, back));
        // The keys other taggers read: the barcode is BARCODE, the label's number CATALOGNUMBER.
        const TagLib::FileRef other(file.c_str());
        ASSERT_FALSE(other.isNull());
        // properties() is TagLib's format-independent key map, so this check does not go through
        // vlr::readTags.
        const TagLib::PropertyMap keys = other.file()->properties();
        EXPECT_EQ(TagLib::StringList("0724384960650"), keys["BARCODE"]);
        EXPECT_EQ(TagLib::StringList("CDV 2345"), keys["CATALOGNUMBER"]);
    }
}

TEST(TagWriter, Mp3AudioFramesStayByteIdentical)
{
    VELLORA_LINUX_ONLY("the files come from the lame, flac and wavpack programs");
    ScopedTempDir dir;
    const std::string file = dir.file("a.mp3");
    writeMp3(file);
    const std::vector<uint8_t> untagged = readFile(file);
    // lame -t writes no tag, so the untagged bytes are pure audio frames and serve as the
    // reference.
    ASSERT_EQ(0u, id3v2Size(untagged));
    std::string error;

    // Default: ID3v2.3 with a year frame, nothing at the end.
    ASSERT_TRUE(vlr::writeTags(file, fullSet(), vlr::TagOptions {}, error)) << error;
    std::vector<uint8_t> tagged = readFile(file);
    size_t tag = id3v2Size(tagged);
    ASSERT_GT(tag, 0u);
    // Byte 3 of an ID3v2 header is the major version.
    EXPECT_EQ(3, tagged[3]) << "ID3v2.3 by default";
    // TYER is the ID3v2.3 year frame and TDRC the ID3v2.4 recording time. Only the tag bytes are
    // searched, so audio data cannot produce a false match.
    EXPECT_NE(std::string::npos, find(std::vector<uint8_t>(tagged.begin(), tagged.begin() + tag), "TYER"));
    EXPECT_EQ(std::string::npos, find(std::vector<uint8_t>(tagged.begin(), tagged.begin() + tag), "TDRC"));
    // Everything after the tag must equal the untagged file and end at the same length, which
    // rules out a trailing ID3v1 tag.
    EXPECT_TRUE(std::equal(tagged.begin() + tag, tagged.end(), untagged.begin(), untagged.end()))
        << "audio after the tag differs from the untagged file, or an ID3v1 tag was added";

    // A smaller ID3v2.4 tag plus ID3v1: the file shrinks around the same frames.
    vlr::TagSet small;
    small.title = "Short";
    small.trackNumber = 1;
    vlr::TagOptions options;
    options.id3Version = vlr::Id3Version::V24;
    options.id3v1 = true;
    ASSERT_TRUE(vlr::writeTags(file, small, options, error)) << error;
    tagged = readFile(file);
    tag = id3v2Size(tagged);
    EXPECT_EQ(4, tagged[3]);
    // An ID3v1 tag is a fixed 128 bytes at the end, starting with "TAG". The file must therefore
    // be exactly the audio plus both tags.
    ASSERT_EQ(untagged.size() + tag + 128, tagged.size());
    EXPECT_EQ(0, std::memcmp(tagged.data() + tagged.size() - 128, "TAG", 3));
    // The original frames must sit right after the new, shorter tag, unchanged by the move.
    EXPECT_TRUE(std::equal(untagged.begin(), untagged.end(), tagged.begin() + tag));
    vlr::TagSet back;
    ASSERT_TRUE(vlr::readTags(file, back, error));
    // Comparing against small rather than fullSet shows that the rewrite dropped every field small
    // leaves empty.
    EXPECT_EQ("", differences(small, back)) << "old fields are gone, the new ones are there";
}

TEST(TagWriter, WavKeepsItsSamplesAndGetsInfoAndId3Chunks)
{
    // Tagging twice checks that the second write replaces the first write's chunks instead of
    // adding more.
    ScopedTempDir dir;
    const std::string file = dir.file("a.wav");
    writeWav(file);
    // Samples are captured before any tagging so they can be compared after both writes.
    const std::vector<int16_t> before = wavSamples(file);
    std::string error;
    vlr::TagSet first;
    first.title = "Replaced later";
    ASSERT_TRUE(vlr::writeTags(file, first, vlr::TagOptions {}, error)) << error;
    ASSERT_TRUE(vlr::writeTags(file, fullSet(), vlr::TagOptions {}, error)) << error;

    EXPECT_EQ(before, wavSamples(file)) << "libsndfile reads the same samples after tagging";
    const std::vector<uint8_t> bytes = readFile(file);
    // The RIFF size is little-endian at bytes 4 to 7. Byte 7 is widened to uint32_t before the
    // 24-bit shift so it cannot shift into int's sign bit.
    const uint32_t riffSize
        = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    // The RIFF size excludes the 8 bytes of its own id and size field, so it must follow the
    // file's new length.
    EXPECT_EQ(bytes.size() - 8, riffSize);
    // These are the chunk ids the writer must emit: the LIST/INFO chunk with its sub-chunks, and
    // an id3 chunk.
    for (const char* id : { "LIST", "INFO", "INAM", "IART", "IPRD", "ITRK", "ICRD", "IGNR", "id3 " })
        EXPECT_NE(std::string::npos, find(bytes, id)) << id;
    EXPECT_EQ(std::string::npos, find(bytes, "ID3 ")) << "the chunk is named in lower case";
    EXPECT_EQ(find(bytes, "id3 "), rfind(bytes, "id3 ")) << "one id3 chunk after tagging twice";
    EXPECT_EQ(std::string::npos, find(bytes, "Replaced later"));
    // 8 header bytes plus an 18-byte body (0x12) make 26 bytes in all. The body is one non-ASCII
    // Latin-1 byte, 16 ASCII characters and a NUL. The explicit length keeps the embedded NULs.
    const std::string latin1Title("INAM\x12\0\0\0\xC7"
                                  "a plane pour moi\0",
        26);
    // The size 0x1E precedes the artist's UTF-8 bytes. Only this prefix is searched, not any
    // terminator.
    const std::string utf8Artist = std::string("IART\x1E\0\0\0", 8) + fullSet().artist;
    EXPECT_NE(std::string::npos, find(bytes, latin1Title)) << "Latin-1 where the title fits";
    EXPECT_NE(std::string::npos, find(bytes, utf8Artist)) << "UTF-8 where it does not";
    const size_t track = find(bytes, "ITRK");
    ASSERT_NE(std::string::npos, track);
    // Two bytes are compared, so the data is "3" followed by its NUL.
    EXPECT_EQ(0, std::memcmp(bytes.data() + track + 8, "3", 2)) << "ITRK holds the number";
}

TEST(TagWriter, WavWithOnlyAnInfoChunkReadsInEitherEncoding)
{
    ScopedTempDir dir;
    const std::string file = dir.file("info.wav");
    writeWav(file);
    std::vector<uint8_t> bytes = readFile(file);
    const std::string artist = "Артист"; // 12 bytes of UTF-8
    // The LIST INFO chunk is built by hand with no id3 chunk, so the reader must take every field
    // from INFO.
    std::string info = "INFO";
    info += std::string("INAM\x06\0\0\0Caf\xE9\0\0", 14); // Latin-1, terminated, padded to even
    // The IART size 0x0C matches the 12 UTF-8 bytes of artist, which has no terminator or padding.
    info += "IART" + std::string("\x0C\0\0\0", 4) + artist;
    // ITRK holds "7" and a NUL, two bytes.
    info += std::string("ITRK\x02\0\0\0"
                        "7\0",
        10);
    // info is 4 + 14 + 8 + 12 + 10 = 48 bytes. Only the low two size bytes are written, which
    // covers any size under 65536.
    const uint32_t size = static_cast<uint32_t>(info.size());
    std::string chunk = "LIST" + std::string { char(size), char(size >> 8), 0, 0 } + info;
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    // After appending, the RIFF size is patched in little-endian so that readers see the new chunk
    // as part of the file.
    const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));

    vlr::TagSet read;
    std::string error;
    ASSERT_TRUE(vlr::readTags(file, read, error)) << error;
    // The Latin-1 title comes back as UTF-8 while the UTF-8 artist comes back unchanged, so the
    // reader must tell the two encodings apart.
    EXPECT_EQ("Café", read.title);
    EXPECT_EQ(artist, read.artist);
    EXPECT_EQ(7, read.trackNumber);
}

TEST(TagWriter, FlacStillDecodesToTheSameAudio)
{
    VELLORA_LINUX_ONLY("the files come from the lame, flac and wavpack programs");
    ScopedTempDir dir;
    const std::string file = dir.file("a.flac");
    writeFlac(file);
    std::string error;
    ASSERT_TRUE(vlr::writeTags(file, fullSet(), vlr::TagOptions {}, error)) << error;
    // flac -t decodes everything and checks it against the MD5 sum of the original samples.
    EXPECT_EQ(0, testsupport::run("flac -s -t '" + file + "'"));
    const std::vector<uint8_t> bytes = readFile(file);
    // Vorbis comments are stored as KEY=value text, so the raw file bytes show both the field name
    // and how the value was formatted.
    EXPECT_NE(std::string::npos, find(bytes, "TRACKTOTAL=12"));
    EXPECT_NE(std::string::npos, find(bytes, "REPLAYGAIN_TRACK_GAIN=-6.54 dB"));
}

TEST(TagWriter, CoverIsLeftOutWhenSwitchedOff)
{
    VELLORA_LINUX_ONLY("the files come from the lame, flac and wavpack programs");
    ScopedTempDir dir;
    for (const char* name : { "a.mp3", "a.flac" }) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name);
        // Covers both an ID3-tagged container and a FLAC one.
        std::string(name) == "a.mp3" ? writeMp3(file) : writeFlac(file);
        vlr::TagOptions options;
        options.cover = false;
        std::string error;
        ASSERT_TRUE(vlr::writeTags(file, fullSet(), options, error)) << error;
        vlr::TagSet back;
        ASSERT_TRUE(vlr::readTags(file, back, error));
        // With cover off no picture is written, while the text fields still are.
        EXPECT_TRUE(back.cover.empty());
        EXPECT_EQ(fullSet().title, back.title);
    }
}

TEST(TagWriter, ConversionCarriesTagsOverBothWays)
{
    VELLORA_LINUX_ONLY("the files come from the lame, flac and wavpack programs");
    ScopedTempDir dir;
    // back is a separate untagged WAV, so every field it ends up with came through the MP3.
    const std::string wav = dir.file("a.wav"), mp3 = dir.file("a.mp3"), back = dir.file("b.wav");
    writeWav(wav);
    writeMp3(mp3);
    writeWav(back);
    std::string error;
    ASSERT_TRUE(vlr::writeTags(wav, fullSet(), vlr::TagOptions {}, error)) << error;
    ASSERT_TRUE(vlr::copyTags(wav, mp3, vlr::TagOptions {}, error)) << error;
    // The tags go from WAV to MP3, then from MP3 to the second WAV, so both directions of
    // conversion are exercised.
    ASSERT_TRUE(vlr::copyTags(mp3, back, vlr::TagOptions {}, error)) << error;
    vlr::TagSet read;
    ASSERT_TRUE(vlr::readTags(back, read, error));
    EXPECT_EQ("", differences(fullSet(), read));
}

TEST(TagWriter, SourceWithoutTagsLeavesTheDestinationAlone)
{
    VELLORA_LINUX_ONLY("the files come from the lame, flac and wavpack programs");
    ScopedTempDir dir;
    const std::string wav = dir.file("a.wav"), mp3 = dir.file("a.mp3");
    writeWav(wav);
    writeMp3(mp3);
    const std::vector<uint8_t> before = readFile(mp3);
    std::string error;
    ASSERT_TRUE(vlr::copyTags(wav, mp3, vlr::TagOptions {}, error)) << error;
    // An untagged source must leave the destination byte-identical, neither stripped nor
    // rewritten.
    EXPECT_EQ(before, readFile(mp3));
}

} // namespace
