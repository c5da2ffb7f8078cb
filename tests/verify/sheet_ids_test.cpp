// Enhanced CDs as sheets describe them (EAC's cue sheet, a cdrdao .toc with a cooked data track) give the
// disc ids published for those discs: the tables of contents are ARver's "Liquid" and whipper's
// "Ladyhawke" test discs, written here as the sheets those tools write for them.
#include "disc/drive_access.h"
#include "meta/musicbrainz_id.h"
#include "verify/disc_ids.h"

#include "discgen.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

struct IdCase {
    const char* name;
    const char* sheet;
    std::vector<uint32_t> audio; // the audio tracks' starts (logical)
    uint32_t audioEnd;
    uint32_t dataSectors; // 0: the sheet does not give the data track's length
    bool toc;
    const char* accurateRip;
    const char* musicBrainz;
};

const std::vector<IdCase>& idCases()
{
    static const std::vector<IdCase> table = {
        { "eac_cue_with_length", "liquid.cue",
            { 0, 12617, 40337, 63075, 93260, 117965, 151715, 184190, 215110, 247305 }, 270185, 52066, false,
            "dBAR-010-00164419-00b9f6e2-9e11600b", "9AQWqQ0eCCwktwPPrIUIYkUw2Uo-" },
        // Without the length only the audio session is known: its ids, the MusicBrainz one unchanged.
        { "eac_cue_without_length", "liquid.cue",
            { 0, 12617, 40337, 63075, 93260, 117965, 151715, 184190, 215110, 247305 }, 270185, 0, false,
            "dBAR-010-00154c2f-00af4fd4-890e120a", "9AQWqQ0eCCwktwPPrIUIYkUw2Uo-" },
        { "toc_mode1_data_track", "ladyhawke.toc",
            { 0, 15537, 31691, 50866, 66466, 81202, 99409, 115920, 133093, 149847, 161560, 177682 }, 195706,
            3279, true, "dBAR-012-0013bd5a-00b8d489-c60af50d", "KnpGsLhvH.lPrNc1PBL21lb9Bg4-" },
    };
    return table;
}

// The sheet as EAC (a last data track with no INDEX, CUETools' REM DATATRACKLENGTH) or cdrdao writes it.
std::string sheetText(const IdCase& c)
{
    std::string text;
    const size_t n = c.audio.size();
    if (c.toc) {
        text = "CD_ROM\n";
        for (size_t i = 0; i < n; ++i) {
            const uint32_t end = i + 1 < n ? c.audio[i + 1] : c.audioEnd;
            text += "TRACK AUDIO\nNO COPY\nFILE \"audio.bin\" SWAP " + discgen::msf(c.audio[i]) + " "
                + discgen::msf(end - c.audio[i]) + "\n";
        }
        return text + "TRACK MODE1\nDATAFILE \"data.iso\" "
            + std::to_string(uint64_t { c.dataSectors } * 2048) + "\n";
    }
    if (c.dataSectors)
        text += "REM DATATRACKLENGTH " + discgen::msf(c.dataSectors) + "\n";
    text += "REM COMMENT \"ExactAudioCopy v1.0b3\"\nFILE \"audio.bin\" BINARY\n";
    char line[64];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "  TRACK %02u AUDIO\n    INDEX 01 ", static_cast<unsigned>(i + 1));
        text += line + discgen::msf(c.audio[i]) + "\n";
    }
    std::snprintf(line, sizeof line, "  TRACK %02u MODE1/2352\n", static_cast<unsigned>(n + 1));
    return text + line;
}

class SheetIds : public ::testing::TestWithParam<size_t> { };

TEST_P(SheetIds, PublishedIdsOfTheEnhancedDisc)
{
    VELLORA_LINUX_ONLY("sparse files stand in for the audio (hundreds of MB otherwise)");
    const IdCase& c = idCases()[GetParam()];
    ScopedTempDir dir;
    testsupport::writeFile(dir.file("audio.bin"), "");
    std::filesystem::resize_file(dir.file("audio.bin"), uint64_t { c.audioEnd } * discgen::kSectorSize);
    testsupport::writeFile(dir.file("data.iso"), "");
    std::filesystem::resize_file(dir.file("data.iso"), uint64_t { c.dataSectors } * 2048);
    testsupport::writeFile(dir.file(c.sheet), sheetText(c));

    ScopedEnv drives("VELLORA_DRIVES", "D=" + dir.file(c.sheet));
    const vlr::TocHandle toc = vlr::readToc('D');
    ASSERT_TRUE(toc);
    const auto disc = vlr::verify::layoutOf(*toc);
    ASSERT_TRUE(disc);
    EXPECT_EQ(c.accurateRip, vlr::verify::accurateRipId(*disc).name());

    vlr::meta::DiscQuery query;
    for (const auto& t : disc->tracks)
        query.tracks.push_back({ static_cast<int>(t.number), t.start + 150, !t.audio });
    query.leadout = disc->leadout + 150;
    vlr::meta::DiscIds ids;
    std::string error;
    ASSERT_TRUE(vlr::meta::discIdsFor(query, ids, error)) << error;
    EXPECT_EQ(c.musicBrainz, ids.musicBrainz);
}

INSTANTIATE_TEST_SUITE_P(All, SheetIds, ::testing::Range<size_t>(0, idCases().size()),
    [](const auto& info) { return idCases()[info.param].name; });

} // namespace
