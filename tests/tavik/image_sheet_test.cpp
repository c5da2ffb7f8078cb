// Hand-written sheets in the forms found in the wild, over small bins of known sectors.
#include "image_fixture.h"
#include "test_support.h"

#include <cstring>
#include <filesystem>

namespace {

using testsupport::ScopedTempDir;

struct Bin {
    const char* name; // relative to the sheet's folder
    int id; // sector k holds audioSector(id, k), little-endian
    uint32_t sectors;
    uint32_t tailBytes = 0; // a partial sector at the end, to be ignored
};

struct Probe {
    uint32_t lba;
    int id; // 0: zeros
    uint32_t sector; // in that bin
    bool swapped = false;
};

struct SheetCase {
    const char* name;
    const char* sheet; // file name: its extension picks the reader
    std::vector<Bin> bins;
    std::string text;
    std::vector<uint32_t> starts;
    std::vector<bool> data;
    uint32_t leadout;
    std::vector<Probe> probes;
};

const std::vector<SheetCase>& cases()
{
    static const std::vector<SheetCase> table = {
        { "crlf_lowercase_metadata", "d.cue", { { "a b.bin", 1, 100 } },
            "\xEF\xBB\xBFREM GENRE \"Pop\r\nCATALOG 0000000000000\r\nPERFORMER \"X\"\r\nTITLE \"Y\"\r\n"
            "file \"a b.bin\" binary\r\n  track 01 audio\r\n    FLAGS DCP\r\n    ISRC ABCDE1234567\r\n"
            "    TITLE \"t\"\r\n    index 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    SONGWRITER \"s\"\r\n"
            "    INDEX 00 00:00:40\r\n    INDEX 01 00:00:50\r\n    INDEX 02 00:01:00\r\n",
            { 0, 50 }, { false, false }, 100, { { 0, 1, 0 }, { 45, 1, 45 }, { 99, 1, 99 } } },
        { "unquoted_name_with_blank", "d.cue", { { "a b.bin", 1, 20 } },
            "FILE a b.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", { 0 }, { false }, 20,
            { { 19, 1, 19 } } },
        { "bin_in_sub_folder", "d.cue", { { "sub/x.bin", 2, 20 } },
            "FILE \"sub/x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", { 0 }, { false }, 20,
            { { 3, 2, 3 } } },
        { "windows_folder_separator", "d.cue", { { "sub/x.bin", 2, 20 } },
            "FILE \"sub\\x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", { 0 }, { false }, 20,
            { { 3, 2, 3 } } },
        { "windows_absolute_path", "d.cue", { { "x.bin", 2, 20 } },
            "FILE \"C:\\Rips\\x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", { 0 }, { false }, 20,
            { { 3, 2, 3 } } },
        // The pregap of track 2 at the end of the first file, its INDEX 01 opening the second.
        { "index00_in_previous_file", "d.cue", { { "one.bin", 1, 100 }, { "two.bin", 2, 60 } },
            "FILE \"one.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 00 "
            "00:01:15\n"
            "FILE \"two.bin\" BINARY\n  INDEX 01 00:00:00\n",
            { 0, 100 }, { false, false }, 160, { { 95, 1, 95 }, { 100, 2, 0 }, { 159, 2, 59 } } },
        { "partial_tail_ignored", "d.cue", { { "p.bin", 3, 30, 1000 } },
            "FILE \"p.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", { 0 }, { false }, 30,
            { { 29, 3, 29, true }, { 30, 0, 0 } } },
        { "pregap_postgap_data_first", "d.cue", { { "m.bin", 4, 100 } },
            "FILE \"m.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nPOSTGAP 00:00:10\n"
            "TRACK 02 AUDIO\nPREGAP 00:00:05\nINDEX 01 00:00:60\n",
            { 0, 75 }, { true, false }, 115, { { 59, 4, 59 }, { 60, 0, 0 }, { 74, 0, 0 }, { 75, 4, 60 } } },
        { "toc_samples_offsets_comments", "d.toc", { { "a b.bin", 1, 100 } },
            "// a comment\nCATALOG \"0000000000000\"\nCD_DA\nCD_TEXT { LANGUAGE_MAP { 0 : EN }\n"
            "  LANGUAGE 0 { TITLE \"a } b\" PERFORMER \"x\" } }\n"
            "TRACK AUDIO // first\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nISRC \"ABCDE1234567\"\n"
            "FILE \"a b.bin\" SWAP 0 29400\n"
            "TRACK AUDIO\nCOPY\nAUDIOFILE \"a b.bin\" #117600 SWAP 0 00:00:20\nSTART\n"
            "FILE \"a b.bin\" SWAP 00:00:70\nINDEX 00:00:02\n"
            "TRACK AUDIO\nSILENCE 00:00:03\nFILE \"a b.bin\" SWAP 00:00:50 588\nSTART 00:00:01\n",
            // 50 + 20 + 30 sectors from the bin, then 3 of silence and one more sector.
            { 0, 70, 101 }, { false, false, false }, 104,
            { { 49, 1, 49 }, { 50, 1, 50 }, { 69, 1, 69 }, { 70, 1, 70 }, { 99, 1, 99 }, { 100, 0, 0 },
                { 102, 0, 0 }, { 103, 1, 50 } } },
        { "toc_big_endian_and_data", "d.toc", { { "data.bin", 5, 40 } },
            "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"data.bin\" 00:00:10 // length in bytes: 23520\n"
            "TRACK AUDIO\nPREGAP 00:00:02\nFILE \"data.bin\" #23520 0 00:00:30\n",
            { 0, 12 }, { true, false }, 42,
            { { 9, 5, 9 }, { 10, 0, 0 }, { 12, 5, 10, true }, { 41, 5, 39, true } } },
        { "toc_datafile_byte_length", "d.toc", { { "data.bin", 5, 40 } },
            "CD_ROM_XA\nTRACK MODE2_RAW\nDATAFILE \"data.bin\" #2352 47040\n", { 0 }, { true }, 20,
            { { 0, 5, 1 }, { 19, 5, 20 } } },
    };
    return table;
}

void writeBin(const std::filesystem::path& path, const Bin& bin)
{
    std::filesystem::create_directories(path.parent_path());
    std::string bytes(bin.sectors * discgen::kSectorSize + bin.tailBytes, '\x5A');
    for (uint32_t k = 0; k < bin.sectors; ++k)
        discgen::audioSector(bin.id, k, reinterpret_cast<uint8_t*>(bytes.data()) + k * discgen::kSectorSize);
    testsupport::writeFile(path.string(), bytes);
}

class Sheets : public ::testing::TestWithParam<size_t> { };

TEST_P(Sheets, LayoutAndSectors)
{
    const SheetCase& c = cases()[GetParam()];
    ScopedTempDir dir;
    for (const Bin& bin : c.bins)
        writeBin(dir.path() / bin.name, bin);
    testsupport::writeFile(dir.file(c.sheet), c.text);

    auto source = imagetest::open(dir.file(c.sheet));
    ASSERT_TRUE(source);
    const auto& layout = source->layout();
    ASSERT_EQ(c.starts.size(), layout.tracks.size());
    for (size_t i = 0; i < c.starts.size(); ++i) {
        EXPECT_EQ(c.starts[i], layout.tracks[i].lba) << "track " << i + 1;
        EXPECT_EQ(c.data[i], layout.tracks[i].data) << "track " << i + 1;
    }
    EXPECT_EQ(c.leadout, layout.leadout);

    for (const Probe& p : c.probes) {
        uint8_t want[discgen::kSectorSize] = {};
        uint8_t got[discgen::kSectorSize];
        if (p.id) {
            discgen::audioSector(p.id, p.sector, want);
            if (p.swapped)
                for (size_t i = 0; i < sizeof want; i += 2)
                    std::swap(want[i], want[i + 1]);
        }
        const bool inside = p.lba < c.leadout;
        EXPECT_EQ(inside, source->readSectors(p.lba, 1, got)) << "lba " << p.lba;
        EXPECT_EQ(0, std::memcmp(want, got, sizeof got)) << "lba " << p.lba;
    }
}

INSTANTIATE_TEST_SUITE_P(All, Sheets, ::testing::Range<size_t>(0, cases().size()),
    [](const auto& info) { return cases()[info.param].name; });

} // namespace
