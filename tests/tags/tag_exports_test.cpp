// The tag exports through the C interface, and tags carried over by vellora-cli convert.
#include "discgen.h"
#include "tag_fixtures.h"
#include "test_support.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <tuple>

namespace {

using testsupport::ScopedTempDir;
using namespace tags_test;

// Deleter so each tag set from Create or Read goes back to VLRDLL_Tags_Free at scope end.
struct TagsDeleter {
    void operator()(VLR_TAGS* t) const { VLRDLL_Tags_Free(t); }
};
using Tags = std::unique_ptr<VLR_TAGS, TagsDeleter>;

// Reads one field as a std::string, turning a null answer (an unknown field or a null handle) into
// "(null)" so that EXPECT_EQ can tell it from an empty value.
std::string get(VLR_TAGS* tags, const char* field)
{
    const char* value = VLRDLL_Tags_Get(tags, field);
    return value ? value : "(null)";
}

// Every known field reads "" until set, Set answers 1, and text comes back as given; numbers come
// back as plain digits, gains with two decimals and " dB" ("-6.5" gives "-6.50 dB", "+1.25 dB"
// gives "1.25 dB"), and peaks with six decimals ("1" gives "1.000000").
TEST(TagExports, FieldsByNameReadBackAsSet)
{
    Tags tags(VLRDLL_Tags_Create());
    ASSERT_TRUE(tags);
    struct Case {
        const char* field;
        const char* value;
        const char* readBack;
    } const cases[] = {
        { "title", "Ça plane", "Ça plane" },
        { "artist", "A", "A" },
        { "album", "B", "B" },
        { "albumartist", "C", "C" },
        { "year", "1997", "1997" },
        { "genre", "Pop", "Pop" },
        { "isrc", "GBAYE9700123", "GBAYE9700123" },
        { "catalog", "0724384960650", "0724384960650" },
        { "catalognumber", "CDV 2345", "CDV 2345" },
        { "track", "3", "3" },
        { "tracktotal", "12", "12" },
        { "disc", "1", "1" },
        { "disctotal", "2", "2" },
        { "musicbrainz_albumid", "x-1", "x-1" },
        { "musicbrainz_releasegroupid", "x-2", "x-2" },
        { "musicbrainz_recordingid", "x-3", "x-3" },
        { "musicbrainz_trackid", "x-4", "x-4" },
        { "musicbrainz_albumartistid", "x-5", "x-5" },
        { "musicbrainz_discid", "x-6", "x-6" },
        { "freedb_id", "0f001d03", "0f001d03" },
        { "replaygain_track_gain", "-6.5", "-6.50 dB" },
        { "replaygain_track_peak", "0.5", "0.500000" },
        { "replaygain_album_gain", "+1.25 dB", "1.25 dB" },
        { "replaygain_album_peak", "1", "1.000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        if (!std::strstr(c.field, "_peak")) { // a peak is there, as 0, once its gain is
            EXPECT_EQ("", get(tags.get(), c.field)) << "empty before it is set";
        }
        EXPECT_EQ(1, VLRDLL_Tags_Set(tags.get(), c.field, c.value));
        EXPECT_EQ(c.readBack, get(tags.get(), c.field));
    }
    EXPECT_EQ(1, VLRDLL_Tags_Set(tags.get(), "title", nullptr));
    EXPECT_EQ("", get(tags.get(), "title")) << "null clears";
    // Unknown names are refused both ways: Set answers 0, and Get answers nullptr rather than an
    // empty text.
    EXPECT_EQ(0, VLRDLL_Tags_Set(tags.get(), "composer", "x"));
    EXPECT_EQ(nullptr, VLRDLL_Tags_Get(tags.get(), "composer"));
    EXPECT_EQ(0, VLRDLL_Tags_Set(tags.get(), "track", "three"));
    EXPECT_EQ("3", get(tags.get(), "track")) << "a refused number leaves the field as it was";
    // A null handle answers 0 or nullptr.
    EXPECT_EQ(0, VLRDLL_Tags_Set(nullptr, "title", "x"));
    EXPECT_EQ(nullptr, VLRDLL_Tags_Get(nullptr, "title"));
}

// Only image data is taken as a cover. The text is refused with 0, and GetCover then answers
// nullptr and sets size to 0, overwriting the 99 put there first. A PNG comes back byte for byte,
// and null with 0 clears it.
TEST(TagExports, CoverOnlyWhenItIsAnImage)
{
    Tags tags(VLRDLL_Tags_Create());
    const std::vector<uint8_t> png = tinyPng();
    const uint8_t text[] = "not an image at all";
    EXPECT_EQ(0, VLRDLL_Tags_SetCover(tags.get(), text, sizeof text));
    uint32_t size = 99;
    EXPECT_EQ(nullptr, VLRDLL_Tags_GetCover(tags.get(), &size));
    EXPECT_EQ(0u, size);
    ASSERT_EQ(1, VLRDLL_Tags_SetCover(tags.get(), png.data(), static_cast<uint32_t>(png.size())));
    const uint8_t* bytes = VLRDLL_Tags_GetCover(tags.get(), &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(png, std::vector<uint8_t>(bytes, bytes + size));
    EXPECT_EQ(1, VLRDLL_Tags_SetCover(tags.get(), nullptr, 0));
    EXPECT_EQ(nullptr, VLRDLL_Tags_GetCover(tags.get(), &size));
}

// Tags written to an MP3 with the ID3V24 flag are copied into a WAV with flags 0 and read back
// from there; byte 3 of an ID3v2 header is its major version, so 4 means ID3v2.4.
TEST(TagExports, WriteReadAndCopyFiles)
{
    VELLORA_LINUX_ONLY("the MP3 comes from the lame program");
    ScopedTempDir dir;
    const std::string mp3 = dir.file("a.mp3"), wav = dir.file("a.wav");
    writeMp3(mp3);
    writeWav(wav);
    Tags tags(VLRDLL_Tags_Create());
    VLRDLL_Tags_Set(tags.get(), "title", "Song");
    VLRDLL_Tags_Set(tags.get(), "track", "4");
    VLRDLL_Tags_Set(tags.get(), "tracktotal", "9");
    ASSERT_EQ(1, VLRDLL_Tags_Write(mp3.c_str(), tags.get(), VLR_TAG_ID3V24));
    EXPECT_EQ(4, testsupport::readFile(mp3)[3]) << "the flag asks for ID3v2.4";
    ASSERT_EQ(1, VLRDLL_Tags_Copy(mp3.c_str(), wav.c_str(), 0));
    Tags back(VLRDLL_Tags_Read(wav.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ("Song", get(back.get(), "title"));
    EXPECT_EQ("9", get(back.get(), "tracktotal"));

    // A missing file fails each call: Read answers nullptr, and Write and Copy answer 0; a null
    // path or null tags make Write answer 0.
    EXPECT_EQ(nullptr, VLRDLL_Tags_Read(dir.file("missing.wav").c_str()));
    EXPECT_EQ(0, VLRDLL_Tags_Write(dir.file("missing.wav").c_str(), tags.get(), 0));
    EXPECT_EQ(0, VLRDLL_Tags_Copy(mp3.c_str(), dir.file("missing.wav").c_str(), 0));
    EXPECT_EQ(0, VLRDLL_Tags_Write(nullptr, tags.get(), 0));
    EXPECT_EQ(0, VLRDLL_Tags_Write(mp3.c_str(), nullptr, 0));
}

// vellora-cli with its output in a file; returns the exit status.
int cli(const ScopedTempDir& dir, const std::string& args)
{
    // The program is looked up in the folder named by VELLORA_TEST_BIN; standard output and errors
    // both go to cli.log, which each call replaces, so log() shows only the latest run.
    const std::string bin = std::string(std::getenv("VELLORA_TEST_BIN")) + "/vellora-cli";
    return testsupport::run(bin + " " + args + " > '" + dir.file("cli.log") + "' 2>&1");
}

// Tags set on a WAV go through a conversion to MP3 and back to WAV. Each output keeps the input's
// stem under the --out folder, and the title, album and track, accented letter included, must
// survive both steps.
TEST(TagCli, ConvertCarriesTagsToMp3AndBack)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    ScopedTempDir dir;
    const std::string wav = dir.file("song.wav"), out = dir.file("out"), back = dir.file("back");
    writeWav(wav);
    Tags tags(VLRDLL_Tags_Create());
    VLRDLL_Tags_Set(tags.get(), "title", "Ça plane");
    VLRDLL_Tags_Set(tags.get(), "album", "Album");
    VLRDLL_Tags_Set(tags.get(), "track", "2");
    ASSERT_EQ(1, VLRDLL_Tags_Write(wav.c_str(), tags.get(), 0));
    const auto log = [&] {
        const auto bytes = testsupport::readFile(dir.file("cli.log"));
        return std::string(bytes.begin(), bytes.end());
    };

    ASSERT_EQ(0, cli(dir, "convert '" + wav + "' --to mp3 --out '" + out + "'")) << log();
    ASSERT_EQ(0, cli(dir, "convert '" + out + "/song.mp3' --to wav --out '" + back + "'")) << log();
    for (const std::string& file : { out + "/song.mp3", back + "/song.wav" }) {
        SCOPED_TRACE(file);
        Tags read(VLRDLL_Tags_Read(file.c_str()));
        ASSERT_TRUE(read);
        EXPECT_EQ("Ça plane", get(read.get(), "title"));
        EXPECT_EQ("Album", get(read.get(), "album"));
        EXPECT_EQ("2", get(read.get(), "track"));
    }
}

// An ID3v1 tag is the last 128 bytes of the file, starting "TAG".
bool endsWithId3v1(const std::string& path)
{
    const auto bytes = testsupport::readFile(path);
    // Needs more than 128 bytes in all, so a file holding nothing but a 128-byte tag does not
    // count.
    return bytes.size() > 128 && std::string(bytes.end() - 128, bytes.end() - 125) == "TAG";
}

TEST(TagCli, Id3v1OnlyWhenAsked)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    ScopedTempDir dir;
    const std::string wav = dir.file("song.wav");
    writeWav(wav);
    Tags tags(VLRDLL_Tags_Create());
    VLRDLL_Tags_Set(tags.get(), "title", "Title");
    ASSERT_EQ(1, VLRDLL_Tags_Write(wav.c_str(), tags.get(), 0));
    const struct {
        const char* options; // the file-by-file converter, or the batch one with --jobs
        bool id3v1;
    } cases[] = { { "", false }, { "--id3v1", true }, { "--jobs 1", false }, { "--jobs 1 --id3v1", true } };
    // n gives each case its own output folder, so a file left by an earlier case cannot be
    // mistaken for this one's.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = dir.file("out" + std::to_string(n++));
        ASSERT_EQ(0, cli(dir, "convert '" + wav + "' --to mp3 --out '" + out + "' " + c.options));
        // Whether a trailing ID3v1 tag exists follows --id3v1 alone, for both converters; the
        // ID3v2 title must read back every time.
        EXPECT_EQ(c.id3v1, endsWithId3v1(out + "/song.mp3"));
        EXPECT_EQ("Title", get(Tags(VLRDLL_Tags_Read((out + "/song.mp3").c_str())).get(), "title"));
    }
}

TEST(TagCli, RipNamesAndTagsFilesFromTheLocalStore)
{
    VELLORA_LINUX_ONLY("the commands run through the POSIX shell (quoting, redirections)");
    ScopedTempDir dir;
    // Three 8-sector audio tracks; the freedb id from their starts and leadout, as eight lowercase
    // hex digits, names the xmcd record stored under the rock genre folder.
    const discgen::Image disc = discgen::writeImage(dir.file("disc"), "disc",
        { { discgen::Kind::Audio, 8 }, { discgen::Kind::Audio, 8 }, { discgen::Kind::Audio, 8 } });
    char id[9];
    std::snprintf(id, sizeof id, "%08x", discgen::freedbDiscId(disc.trackStart, disc.leadout));
    const std::string store = dir.file("cddb");
    std::filesystem::create_directories(store + "/rock");
    // DTITLE holds "artist / album"; the album "Far ../Away" checks that a slash inside a value
    // cannot make a folder.
    testsupport::writeFile(store + "/rock/" + id,
        std::string("# xmcd\nDISCID=") + id
            + "\nDTITLE=Someone / Far ../Away\nDYEAR=1997\nDGENRE=Pop\nTTITLE0=Morning\nTTITLE1=Noon\n"
              "TTITLE2=Night\nEXTD=\nEXTT0=\nEXTT1=\nEXTT2=\nPLAYORDER=\n");
    // Drive D reads the generated cue sheet and the CDDB store is this folder, so the rip finds
    // the record written above.
    testsupport::ScopedEnv drives("VELLORA_DRIVES", "D=" + disc.cue);
    testsupport::ScopedEnv cddb("VELLORA_CDDB_DIR", store);
    const auto log = [&] {
        const auto bytes = testsupport::readFile(dir.file("cli.log"));
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string out = dir.file("out");

    ASSERT_EQ(0, cli(dir, "rip D 1,3 --format mp3 --offline --out '" + out + "' --name '%A/%D (%Y)/%N %T'"))
        << log();
    // The slash in the album becomes "_" in the folder name, while the album tag keeps the text
    // unchanged.
    const std::string folder = out + "/Someone/Far .._Away (1997)/";
    for (const auto& [file, title, track] :
        { std::tuple { "01 Morning.mp3", "Morning", "1" }, std::tuple { "03 Night.mp3", "Night", "3" } }) {
        SCOPED_TRACE(file);
        Tags read(VLRDLL_Tags_Read((folder + file).c_str()));
        ASSERT_TRUE(read) << log();
        EXPECT_EQ(title, get(read.get(), "title"));
        EXPECT_EQ(track, get(read.get(), "track"));
        // The track total counts the disc's three tracks, not the two ripped.
        EXPECT_EQ("3", get(read.get(), "tracktotal"));
        EXPECT_EQ("Someone", get(read.get(), "artist"));
        EXPECT_EQ("Far ../Away", get(read.get(), "album"));
        EXPECT_EQ("1997", get(read.get(), "year"));
        EXPECT_EQ("Pop", get(read.get(), "genre"));
    }

    // No ID3v1 tag without --id3v1; with it, the ripped file ends in one.
    EXPECT_FALSE(endsWithId3v1(folder + "01 Morning.mp3"));
    ASSERT_EQ(0, cli(dir, "rip D 1 --format mp3 --offline --id3v1 --out '" + out + "/v1'")) << log();
    EXPECT_TRUE(endsWithId3v1(out + "/v1/01 Morning.mp3"));

    // The usual names without --name; WAV files get the same tags.
    ASSERT_EQ(0, cli(dir, "rip D 2 --format wav --offline --out '" + out + "'")) << log();
    EXPECT_EQ("Noon", get(Tags(VLRDLL_Tags_Read((out + "/02 Noon.wav").c_str())).get(), "title"));

    // --release 2 asks for a second record where the store holds one for this disc, and the
    // template with the unknown code %Q is refused; both end with exit status 2 instead of a
    // fallback name.
    EXPECT_EQ(2, cli(dir, "rip D 2 --format wav --offline --release 2 --out '" + out + "'")) << log();
    EXPECT_EQ(2, cli(dir, "rip D 2 --format wav --name '%Q' --out '" + out + "'")) << log();
}

} // namespace
