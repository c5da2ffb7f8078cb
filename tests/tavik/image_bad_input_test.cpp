// Broken, hostile and odd input: never a crash, a hang or a read out of bounds; always a reason.
#include "image_fixture.h"
#include "test_support.h"

#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace {

using testsupport::ScopedTempDir;
using testsupport::writeFile;

// One sheet that openImage must refuse. `name` also names the generated test. `sheet` is the file
// name written into the temporary folder, and its extension picks the reader. `reason` is a piece
// the error message must contain, not the whole message.
struct BadCase {
    const char* name;
    const char* sheet;
    std::string text;
    const char* reason; // part of the error text
};

// Builds a sheet of n tracks over g.bin to hit the track-count limit. In the cue form, track i
// gets INDEX 01 at i-1 frames, split into seconds and frames: i = 77 gives 00:01:01 and i = 100
// gives 00:01:24. Both are still inside the 100-sector g.bin and the addresses rise, so only the
// count is wrong. In the toc form, each track takes one sector of g.bin from offset 0.
std::string manyTracks(bool toc, int n)
{
    std::string text = toc ? "CD_DA\n" : "FILE \"g.bin\" BINARY\n";
    for (int i = 1; i <= n; ++i) {
        char line[96];
        if (toc)
            std::snprintf(line, sizeof line, "TRACK AUDIO\nFILE \"g.bin\" SWAP 0 00:00:01\n");
        else
            std::snprintf(line, sizeof line, "TRACK %02d AUDIO\nINDEX 01 00:%02d:%02d\n", i, (i - 1) / 75,
                (i - 1) % 75);
        text += line;
    }
    return text;
}

// A well-formed first track; rows append to it so that the fault they test comes after a track
// that parses.
const std::string kTrack1 = "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";

// Built once on first use and returned by reference. The instantiation below reads its size and
// names, and each test indexes it by its parameter, so both see the same rows in the same order.
const std::vector<BadCase>& cases()
{
    // Rows rely on files the test creates beside the sheet. g.bin holds 100 sectors, so
    // index_past_data's 00:02:00 (150 sectors) and toc_length_past_end's two seconds lie past its
    // end. e.bin is empty, sub is a folder, fifo.bin is a FIFO and huge.bin is 2 GiB long.
    // nothere.bin and gone.bin are not created.
    static const std::vector<BadCase> table = {
        { "missing_bin", "d.cue", "FILE \"nothere.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "cannot open bin file \"nothere.bin\"" },
        { "name_too_long", "d.cue",
            "FILE \"" + std::string(5000, 'n') + "\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "cannot open bin file" },
        { "empty_sheet", "d.cue", "", "no TRACK" },
        { "no_tracks", "d.cue", "FILE \"g.bin\" BINARY\n", "no TRACK" },
        { "track_before_file", "d.cue", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "TRACK before any FILE" },
        { "no_index01", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n",
            "no INDEX 01" },
        { "backwards", "d.cue",
            kTrack1 + "TRACK 02 AUDIO\nINDEX 01 00:00:50\nTRACK 03 AUDIO\nINDEX 01 00:00:10\n", "backwards" },
        { "same_address", "d.cue",
            "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:10\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n",
            "backwards" },
        { "index_past_data", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\n",
            "past the end" },
        { "hundred_tracks", "d.cue", manyTracks(false, 100), "outside 1..99" },
        { "not_consecutive", "d.cue", kTrack1 + "TRACK 03 AUDIO\nINDEX 01 00:00:50\n", "not consecutive" },
        { "bad_seconds", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "bad time" },
        { "absurd_minutes", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 99999:00:00\n",
            "bad time" },
        { "absurd_track_number", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 184467440737095516160 AUDIO\n",
            "outside 1..99" },
        { "mode_2048", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
            "not supported" },
        { "wave_file_of_no_audio", "d.cue", "FILE \"g.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "not an audio file" },
        { "unknown_command", "d.cue", "HELLO WORLD\n" + kTrack1, "unknown command \"HELLO\"" },
        { "binary_garbage", "d.cue",
            std::string("\x7f"
                        "ELF\x02\x01\x01\0\0\0",
                10),
            "binary data" },
        { "unterminated_quote", "d.cue", "FILE \"g.bin BINARY\nTRACK 01 AUDIO\n", "unterminated" },
        { "pregap_after_index", "d.cue", kTrack1 + "PREGAP 00:02:00\n", "PREGAP after an INDEX" },
        { "longer_than_a_cd", "d.cue",
            "FILE \"g.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 99:00:00\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
            "PREGAP 99:00:00\nINDEX 01 00:00:50\n",
            "longer than a CD" },
        { "index_outside_track", "d.cue", "FILE \"g.bin\" BINARY\nINDEX 01 00:00:00\n",
            "INDEX outside a TRACK" },
        { "bin_is_a_folder", "d.cue", "FILE \"sub\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "not a regular file" },
        { "empty_bin", "d.cue", "FILE \"e.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "past the end" },
        { "fifo_bin", "d.cue", "FILE \"fifo.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "not a regular file" },
        { "huge_bin", "d.cue", "FILE \"huge.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
            "larger than any CD" },
        { "toc_empty", "d.toc", "// nothing\n", "no TRACK" },
        { "toc_unknown", "d.toc", "CD_DA\nHELLO\n", "unexpected \"HELLO\"" },
        { "toc_unknown_mode", "d.toc", "TRACK MODE3\nDATAFILE \"g.bin\"\n", "not supported" },
        // A track without INDEX 01 is only read as an enhanced CD's data track: last, after audio.
        { "data_track_without_index_not_last", "d.cue",
            kTrack1 + "TRACK 02 MODE1/2352\nTRACK 03 AUDIO\nINDEX 01 00:00:50\n", "track 2 has no INDEX 01" },
        { "lone_data_track_without_index", "d.cue", "FILE \"g.bin\" BINARY\nTRACK 01 MODE1/2352\n",
            "no INDEX 01" },
        { "audio_track_without_index_last", "d.cue", kTrack1 + "TRACK 02 AUDIO\n",
            "track 2 has no INDEX 01" },
        { "data_track_after_its_file", "d.cue", kTrack1 + "TRACK 02 MODE1/2352\nFILE \"g.bin\" BINARY\n",
            "track 2 has no INDEX 01" },
        { "toc_subchannel", "d.toc", "TRACK AUDIO RW_RAW\nFILE \"g.bin\" 0\n", "sub-channel" },
        { "toc_track_without_data", "d.toc", "TRACK AUDIO\nTRACK AUDIO\nFILE \"g.bin\" 0\n",
            "holds no data" },
        { "toc_length_past_end", "d.toc", "TRACK AUDIO\nFILE \"g.bin\" 0 00:02:00\n", "past the end" },
        { "toc_start_past_end", "d.toc", "TRACK AUDIO\nFILE \"g.bin\" 0 00:01:00\nSTART 00:01:00\n",
            "START lies past" },
        { "toc_partial_sector", "d.toc", "TRACK AUDIO\nFILE \"g.bin\" 0 100\n", "whole number of sectors" },
        { "toc_file_in_data_track", "d.toc", "TRACK MODE1_RAW\nFILE \"g.bin\" 0\n", "FILE in a data track" },
        { "toc_missing_bin", "d.toc", "TRACK AUDIO\nFILE \"gone.bin\" 0\n",
            "cannot open bin file \"gone.bin\"" },
        { "toc_hundred_tracks", "d.toc", manyTracks(true, 100), "more than 99 tracks" },
        { "toc_open_cd_text", "d.toc", "CD_DA\nCD_TEXT { LANGUAGE 0 {\n", "unterminated CD_TEXT" },
        { "toc_offset_garbage", "d.toc", "TRACK AUDIO\nFILE \"g.bin\" #12x 0\n", "bad byte offset" },
        { "wrong_extension", "d.txt", kTrack1, "not a disc image sheet" },
        { "sheet_too_large", "d.cue", kTrack1 + std::string(2 << 20, '\n'), "too large" },
    };
    return table;
}

class BadInput : public ::testing::TestWithParam<size_t> { };

TEST_P(BadInput, NullWithAReason)
{
    const BadCase& c = cases()[GetParam()];
    ScopedTempDir dir;
    // At 75 sectors a second, the 100 sectors end at 00:01:24, so any address from 00:01:25 on is
    // past the end of g.bin.
    writeFile(dir.file("g.bin"), std::string(100 * discgen::kSectorSize, '\1'));
    writeFile(dir.file("e.bin"), "");
    std::filesystem::create_directory(dir.path() / "sub");
#ifdef _WIN32
    // Windows has no mkfifo. There only the fifo_bin row goes to VELLORA_LINUX_ONLY; the other
    // rows run without the FIFO.
    if (std::string(c.name) == "fifo_bin")
        VELLORA_LINUX_ONLY("a FIFO");
#else
    // Every row gets the FIFO whether it names it or not, and a failed mkfifo stops the row here.
    ASSERT_EQ(0, ::mkfifo(dir.file("fifo.bin").c_str(), 0600));
#endif
    writeFile(dir.file("huge.bin"), "");
    // 2 << 30 bytes is 2 GiB, the size huge_bin expects to be called larger than any CD.
    std::filesystem::resize_file(dir.file("huge.bin"), uint64_t { 2 } << 30); // sparse
    // The sheet goes into the same folder, so the relative FILE names in it point at the files
    // made above.
    writeFile(dir.file(c.sheet), c.text);

    tavik::OpenError error;
    auto source = tavik::openImage(dir.file(c.sheet), error);
    EXPECT_FALSE(source);
    EXPECT_EQ(tavik::OpenFault::Fault, error.fault) << "a broken sheet is no empty drive";
    EXPECT_NE(std::string::npos, error.message.find(c.reason)) << "error was: " << error.message;
    // find returning 0 means the message begins with the sheet's bare file name, e.g. "d.cue",
    // rather than merely mentioning it.
    EXPECT_EQ(0u, error.message.find(c.sheet)) << "the error names the sheet: " << error.message;
}

// One test per row, named by its name field, so the names must be unique and usable as gtest
// names.
INSTANTIATE_TEST_SUITE_P(All, BadInput, ::testing::Range<size_t>(0, cases().size()),
    [](const auto& info) { return cases()[info.param].name; });

// A sheet that cannot be opened at all is a different outcome from a broken one. Missing .cue and
// .toc files, a missing folder, and a path running through a regular file all give fault NoDisc
// and exactly "no disc".
TEST(BadInput, MissingSheetIsAnEmptyDrive)
{
    ScopedTempDir dir;
    // plain is a regular file, so plain/under_a_file.cue fails because a path component is not a
    // folder.
    writeFile(dir.file("plain"), "");
    for (const std::string& path : { dir.file("none.cue"), dir.file("none.toc"),
             dir.file("no/such/folder.cue"), dir.file("plain") + "/under_a_file.cue" }) {
        tavik::OpenError error;
        EXPECT_FALSE(tavik::openImage(path, error));
        EXPECT_EQ(tavik::OpenFault::NoDisc, error.fault) << path;
        EXPECT_EQ("no disc", error.message);
    }
}

// Mangled copies of good sheets: whatever they yield, opening and reading must stay in bounds.
TEST(BadInput, MutatedSheetsNeverCrash)
{
    ScopedTempDir dir;
    discgen::Options o;
    // Set so that image.toc exists for the loop below, which mutates both sheets.
    o.toc = true;
    const auto image = discgen::writeImage(dir.path().string(), "m",
        { { discgen::Kind::Mode1, 30 }, { discgen::Kind::Audio, 40, 5, 10 }, { discgen::Kind::Audio, 20 } },
        o);
    // The fixed seed gives every run the same mutations, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    std::vector<uint8_t> buf(8 * discgen::kSectorSize);
    int opened = 0;
    for (const std::string& sheet : { image.cue, image.toc }) {
        const auto original = testsupport::readFile(sheet);
        const std::string extension = std::filesystem::path(sheet).extension().string();
        for (int round = 0; round < 1500; ++round) {
            std::string text(original.begin(), original.end());
            const int edits = 1 + static_cast<int>(rng() % 4);
            // The loop stops once the edits have erased the whole text, since rng() % text.size()
            // would then divide by zero.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const size_t at = rng() % text.size();
                // There are four kinds of edit. One replaces a byte with a random byte. One erases
                // up to 11 characters; erase clamps at the end of the text. One copies up to 39
                // characters from elsewhere to `at`; substr clamps too. The last writes a
                // character of sheet syntax, so times, quotes and line breaks shift while the text
                // stays near-valid.
                switch (rng() % 4) {
                case 0:
                    text[at] = static_cast<char>(rng() % 256);
                    break;
                case 1:
                    text.erase(at, rng() % 12);
                    break;
                case 2:
                    text.insert(at, text.substr(rng() % text.size(), rng() % 40));
                    break;
                default:
                    // The literal holds 15 characters before its terminator, so % 15 can pick any
                    // of them but not the null.
                    text[at] = "0123456789:\"#\n "[rng() % 15];
                }
            }
            // A fresh name each round: rewriting one file in place makes ext4 flush it on every close.
            const std::string mutant = dir.file("mutant" + std::to_string(round) + extension);
            // Written with the original's extension so the same reader is tried.
            writeFile(mutant, text);
            tavik::OpenError error;
            auto source = tavik::openImage(mutant, error);
            // The sheet is removed before the reads, so they go only through what openImage kept.
            std::filesystem::remove(mutant);
            if (!source) {
                EXPECT_FALSE(error.message.empty());
                continue;
            }
            ++opened;
            const uint32_t leadout = source->layout().leadout;
            // Reads 8 sectors at the start, in the middle, and 4 before the lead-out, so half of
            // that read runs past it. The results are ignored; only staying in bounds counts. The
            // leadout > 4 guard keeps leadout - 4 from wrapping: a lead-out of 3 would give
            // 0xFFFFFFFF.
            for (uint32_t lba : { 0u, leadout > 4 ? leadout - 4 : 0u, leadout / 2 })
                source->readSectors(lba, 8, buf.data());
        }
    }
    EXPECT_GT(opened, 0) << "some mutations (in comments, names of ignored fields) still open";
}

} // namespace
