// Hand-written sheets in the forms found in the wild, over small bins of known sectors.
#include "image_fixture.h"
#include "test_support.h"

#include <cstring>
#include <filesystem>

namespace {

using testsupport::ScopedTempDir;

// A bin written by writeBin. Every sector follows from id and the sector index, so a probe can
// predict its bytes.
struct Bin {
    const char* name; // relative to the sheet's folder
    int id; // sector k holds audioSector(id, k), little-endian
    uint32_t sectors;
    uint32_t tailBytes = 0; // a partial sector at the end, to be ignored
    int64_t header = -1; // >= 0: raw data sectors whose headers give addresses from this LBA on
};

// One single-sector read. It expects audioSector(id, sector), with byte pairs swapped when swapped
// is set, or zeros for id 0; the read must succeed only below the lead-out.
struct Probe {
    uint32_t lba;
    int id; // 0: zeros
    uint32_t sector; // in that bin
    bool swapped = false;
};

// A sheet over its bins and the layout it must give: the start and data flag of each track, then
// the lead-out.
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

// Worked for pregap_postgap_data_first: m.bin holds 100 sectors, and track 2's INDEX 01 is at
// frame 60. POSTGAP 10 and PREGAP 5 are not in the file, so sectors 60..74 read as zeros. Track 2
// starts at 60 + 10 + 5 = 75 holding file sector 60, and the lead-out is 75 + 40 = 115. In
// index00_in_previous_file, INDEX 00 00:01:15 is sector 90 of one.bin; track 2 opens two.bin at
// 100, giving a lead-out of 160.
const std::vector<SheetCase>& cases()
{
    // Worked for toc_samples_offsets_comments: 29400 samples at 588 per sector is 50 sectors, and
    // #117600 is byte 50 × 2352. Track 2's first part therefore covers bin sectors 50..69, and the
    // bare START after it puts the track at 70. In toc_big_endian_and_data, the data ends at 10
    // and PREGAP adds 2 zero sectors. Audio then starts at 12 from byte 23520 (sector 10) and runs
    // 30 sectors to 42; its probes expect swapped bytes, the line having no SWAP.
    // toc_datafile_byte_length begins one sector in and spans 47040 / 2352 = 20 sectors.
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

// Writes `sectors` whole sectors plus tailBytes, all starting as 0x5A so the tail differs from
// zeros. Each sector then gets audioSector(id, k). When header >= 0, its first 16 bytes are
// replaced by the sync bytes, the sector's address and a last byte of 1.
void writeBin(const std::filesystem::path& path, const Bin& bin)
{
    // Creates folders such as sub for sub/x.bin.
    std::filesystem::create_directories(path.parent_path());
    std::string bytes(bin.sectors * discgen::kSectorSize + bin.tailBytes, '\x5A');
    for (uint32_t k = 0; k < bin.sectors; ++k) {
        auto* sector = reinterpret_cast<uint8_t*>(bytes.data()) + k * discgen::kSectorSize;
        discgen::audioSector(bin.id, k, sector);
        if (bin.header >= 0) {
            const uint8_t sync[12] = { 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0 };
            std::memcpy(sector, sync, sizeof sync);
            // The header address is the LBA plus 150. For header 11500 and k = 0 it is 11650:
            // 11650 / 4500 = 2 minutes, 155 % 60 = 35 seconds and 11650 % 75 = 25 frames.
            const auto absolute = static_cast<uint32_t>(bin.header) + k + 150;
            // Two decimal digits in one byte, tens in the high nibble: 35 becomes 0x35, so
            // 02:35:25 is stored as 0x02 0x35 0x25.
            auto bcd = [](uint32_t v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); };
            sector[12] = bcd(absolute / 4500);
            sector[13] = bcd(absolute / 75 % 60);
            sector[14] = bcd(absolute % 75);
            sector[15] = 1;
        }
    }
    testsupport::writeFile(path.string(), bytes);
}

class Sheets : public ::testing::TestWithParam<size_t> { };

TEST_P(Sheets, LayoutAndSectors)
{
    const SheetCase& c = cases()[GetParam()];
    ScopedTempDir dir;
    // Bins are written first, so the sheet opened below finds them.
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
            // Reverses every byte pair of the little-endian pattern, which is what the swapped
            // probes of MOTOROLA and big-endian .toc tracks expect.
            if (p.swapped)
                for (size_t i = 0; i < sizeof want; i += 2)
                    std::swap(want[i], want[i + 1]);
        }
        // A probe at or past the lead-out must fail and still leave zeros, which is what want
        // holds when id is 0.
        const bool inside = p.lba < c.leadout;
        EXPECT_EQ(inside, source->readSectors(p.lba, 1, got)) << "lba " << p.lba;
        EXPECT_EQ(0, std::memcmp(want, got, sizeof got)) << "lba " << p.lba;
    }
}

// One test per row, named by its name field.
INSTANTIATE_TEST_SUITE_P(All, Sheets, ::testing::Range<size_t>(0, cases().size()),
    [](const auto& info) { return cases()[info.param].name; });

// What a sheet says beyond the plain table of contents, in one line per disc so a case reads at a glance:
// each track "number:a|d@lba" with "/i0=LBA" (its INDEX 00) and "/f=N" (control bits) when known, then
// "out=LEAD-OUT", then the texts that are not empty.
std::string describe(const tavik::DiscSource& source)
{
    std::string out;
    for (const auto& t : source.layout().tracks) {
        out += std::to_string(t.number) + (t.data ? ":d@" : ":a@") + std::to_string(t.lba);
        // Both fields are printed only when set. In these cases, cue tracks without FLAGS print no
        // /f, while an empty FLAGS line prints /f=0.
        if (t.index0)
            out += "/i0=" + std::to_string(*t.index0);
        if (t.control)
            out += "/f=" + std::to_string(*t.control);
        out += " ";
    }
    out += "out=" + std::to_string(source.layout().leadout);
    const tavik::DiscText text = source.text();
    // Skips empty values, so a case lists only the texts its sheet sets.
    auto add = [&](const char* name, const std::string& value) {
        if (!value.empty())
            out += std::string(" ") + name + "=" + value;
    };
    add("title", text.disc.title);
    add("performer", text.disc.performer);
    add("songwriter", text.disc.songwriter);
    add("catalog", text.catalog);
    add("genre", text.genre);
    add("date", text.date);
    add("comment", text.comment);
    add("discid", text.discId);
    // Track texts follow the disc texts, each field name prefixed with t and the track number, as
    // in t3.title.
    for (const auto& [number, t] : text.tracks) {
        const std::string n = std::to_string(number);
        add(("t" + n + ".title").c_str(), t.title);
        add(("t" + n + ".performer").c_str(), t.performer);
        add(("t" + n + ".songwriter").c_str(), t.songwriter);
        add(("t" + n + ".isrc").c_str(), t.isrc);
    }
    return out;
}

// A sheet whose describe() line must equal expected exactly, field order and spacing included.
struct FactsCase {
    const char* name;
    const char* sheet;
    std::vector<Bin> bins;
    std::string text;
    std::string expected; // describe()
};

// Audio then data as rippers and burning tools write an enhanced CD: the data track lies 11400 sectors
// after the audio (the ids need its true place and the lead-out after it); a raw one is placed by the
// addresses in its sector headers.
const std::vector<FactsCase>& factsCases()
{
    // Worked numbers: toc_mode1_enhanced places its data at 100 + 11400 = 11500 and ends at 11515.
    // In toc_mode2_form_mix_with_pregap, ZERO adds 150 sectors; START 00:02:00 then puts INDEX 00
    // at 11350 and INDEX 01 at 11500, and 30 data sectors end at 11530. In
    // cue_eac_data_track_with_length, 00:01:00 is 75 sectors, so out=11575; without a length the
    // data track is dropped. REM SESSIONGAP 00:00:40 makes the last 40 sectors of a.bin gap, so
    // the data starts at 100 − 40 + 11400 = 11460.
    static const std::vector<FactsCase> table = {
        { "toc_mode1_enhanced", "d.toc", { { "a.bin", 1, 100 }, { "d.iso", 9, 13, 1024 } },
            "CD_ROM\nTRACK AUDIO\nFILE \"a.bin\" SWAP 0\nTRACK MODE1\nDATAFILE \"d.iso\"\n",
            // d.iso: 13 x 2352 + 1024 bytes = 15 whole 2048-byte sectors.
            "1:a@0/f=0 2:d@11500 out=11515" },
        { "toc_mode2_form_mix_with_pregap", "d.toc", { { "a.bin", 1, 100 }, { "d.bin", 9, 40 } },
            "CD_ROM_XA\nTRACK AUDIO\nCOPY\nFILE \"a.bin\" SWAP 0\nTRACK MODE2_FORM_MIX\n"
            "ZERO MODE2_FORM_MIX 00:02:00\nDATAFILE \"d.bin\" 00:00:30 // 70080 bytes\nSTART 00:02:00\n",
            "1:a@0/f=2 2:d@11500/i0=11350 out=11530" },
        { "toc_mode2_raw_placed_by_headers", "d.toc", { { "a.bin", 1, 100 }, { "d.bin", 9, 20, 0, 11500 } },
            "CD_ROM_XA\nTRACK AUDIO\nFILE \"a.bin\" SWAP 0\nTRACK MODE2_RAW\nDATAFILE \"d.bin\"\n",
            "1:a@0/f=0 2:d@11500 out=11520" },
        { "cue_raw_data_placed_by_headers", "d.cue", { { "a.bin", 1, 100 }, { "d.bin", 9, 20, 0, 11500 } },
            "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"d.bin\" BINARY\n"
            "TRACK 02 MODE1/2352\nINDEX 01 00:00:00\n",
            "1:a@0 2:d@11500 out=11520" },
        { "toc_texts_codes_flags", "d.toc", { { "a.bin", 1, 100 } },
            "CD_DA\nCATALOG \"0123456789012\"\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN 1 : DE }\n"
            "  LANGUAGE 0 { TITLE \"Album \\\"Q\\\"\" PERFORMER \"Band\" GENRE { 0, 9, 0 } }\n"
            "  LANGUAGE 1 { TITLE \"Platte\" }\n}\n"
            "TRACK AUDIO\nCOPY\nPRE_EMPHASIS\nISRC \"USABC9900001\"\n"
            "CD_TEXT { LANGUAGE 0 { TITLE \"One\" PERFORMER \"Singer\" SONGWRITER \"Writer\" } }\n"
            "FILE \"a.bin\" SWAP 0 00:00:50\n"
            "TRACK AUDIO\nNO COPY\nFOUR_CHANNEL_AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"Two\" } }\n"
            "FILE \"a.bin\" SWAP 00:00:50 00:00:50\nSTART 00:00:10\n",
            "1:a@0/f=3 2:a@60/i0=50/f=8 out=100 title=Album \"Q\" performer=Band catalog=0123456789012 "
            "t1.title=One t1.performer=Singer t1.songwriter=Writer t1.isrc=USABC9900001 t2.title=Two" },
        // EAC's form: the data track has no INDEX 01 and no file; CUETools' REM DATATRACKLENGTH its length.
        { "cue_eac_data_track_with_length", "d.cue", { { "a.bin", 1, 100 } },
            "REM GENRE Rock\nREM DATE 1998\nREM DISCID 0C03F503\nREM COMMENT \"ExactAudioCopy v1.0\"\n"
            "REM DATATRACKLENGTH 00:01:00\n"
            "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
            "    INDEX 01 00:00:50\n  TRACK 03 MODE1/2352\n    TITLE \"Data\"\n",
            "1:a@0 2:a@50 3:d@11500 out=11575 genre=Rock date=1998 comment=ExactAudioCopy v1.0 "
            "discid=0C03F503 t3.title=Data" },
        { "cue_eac_data_track_without_length", "d.cue", { { "a.bin", 1, 100 } },
            "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 MODE2/2336\n",
            "1:a@0 out=100" },
        // The form this program writes (readers that know no track without INDEX 01 accept it).
        { "cue_data_track_from_length_alone", "d.cue", { { "a.bin", 1, 100 } },
            "REM DATATRACKLENGTH 00:00:30\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
            "1:a@0 2:d@11500 out=11530" },
        // This program's rips: the last audio file runs up to the data track, ending with 40 sectors of the
        // gap.
        { "cue_data_track_gap_held_in_file", "d.cue", { { "a.bin", 1, 100 } },
            "REM DATATRACKLENGTH 00:00:30\nREM SESSIONGAP 00:00:40\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n"
            "    INDEX 01 00:00:00\n",
            "1:a@0 2:d@11460 out=11490" },
        { "cue_gaps_flags_and_texts", "d.cue", { { "a.bin", 1, 100 }, { "b.bin", 2, 50 } },
            "REM GENRE \"Jazz Fusion\"\nREM DATE 1994-05-02\nPERFORMER \"Band\"\nSONGWRITER \"Pen\"\n"
            "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    FLAGS DCP PRE\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:00:20\n    REM GENRE Ignored\n  TRACK 02 AUDIO\n    PERFORMER \"Guest\"\n"
            "    SONGWRITER \"Other\"\n    FLAGS 4CH SCMS\n    INDEX 00 00:01:00\nFILE \"b.bin\" BINARY\n"
            "    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    FLAGS\n    PREGAP 00:00:05\n    INDEX 01 "
            "00:00:25\n",
            "1:a@20/i0=0/f=3 2:a@100/i0=75/f=8 3:a@130/i0=125/f=0 out=155 performer=Band songwriter=Pen "
            "genre=Jazz Fusion date=1994-05-02 t2.performer=Guest t2.songwriter=Other" },
    };
    return table;
}

class SheetFacts : public ::testing::TestWithParam<size_t> { };

TEST_P(SheetFacts, LayoutGapsFlagsAndTexts)
{
    const FactsCase& c = factsCases()[GetParam()];
    ScopedTempDir dir;
    for (const Bin& bin : c.bins)
        writeBin(dir.path() / bin.name, bin);
    testsupport::writeFile(dir.file(c.sheet), c.text);
    auto source = imagetest::open(dir.file(c.sheet));
    ASSERT_TRUE(source);
    // Worked for cue_gaps_flags_and_texts: track 1 has INDEX 00 at 0 and INDEX 01 at frame 20.
    // Track 2's INDEX 00 is at 00:01:00 = 75, and its INDEX 01 opens b.bin at 100. Track 3 adds 5
    // unheld PREGAP sectors before INDEX 01 at frame 25, so it starts at 100 + 5 + 25 = 130 with
    // INDEX 00 at 125. The lead-out is 100 + 50 + 5 = 155. The REM GENRE inside track 1 does not
    // replace the disc's genre.
    EXPECT_EQ(c.expected, describe(*source));

    // The audio reads as stored; the data track and the gap before it read as zeros.
    const auto& layout = source->layout();
    uint8_t got[discgen::kSectorSize], want[discgen::kSectorSize];
    // In every case, LBA 0 is sector 0 of the id-1 bin, even where track 1 starts at 20 after an
    // INDEX 00 held in the file.
    discgen::audioSector(1, 0, want);
    ASSERT_TRUE(source->readSectors(0, 1, got));
    EXPECT_EQ(0, std::memcmp(want, got, sizeof got));
    // Applies only when the data track has no file of its own, i.e. there is one bin. The sector
    // before the lead-out then lies in that track and must read as zeros; toc_mode1_enhanced, with
    // two bins, is left out.
    if (layout.tracks.back().data && c.bins.size() == 1) {
        std::memset(want, 0, sizeof want);
        ASSERT_TRUE(source->readSectors(layout.leadout - 1, 1, got));
        EXPECT_EQ(0, std::memcmp(want, got, sizeof got));
    }
}

INSTANTIATE_TEST_SUITE_P(All, SheetFacts, ::testing::Range<size_t>(0, factsCases().size()),
    [](const auto& info) { return factsCases()[info.param].name; });

} // namespace
