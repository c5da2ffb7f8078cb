// Generated images of every supported shape, as cue and as .toc: table of contents and every byte.
#include "image_fixture.h"
#include "test_support.h"

#include <cstring>
#include <filesystem>

namespace {

using discgen::Kind;
using discgen::TrackSpec;
using testsupport::ScopedTempDir;

// One disc shape with its track starts and lead-out worked out by hand. These are checked against
// the generator before the reader is tested.
struct Variant {
    const char* name;
    std::vector<TrackSpec> tracks;
    discgen::Options options;
    std::vector<uint32_t> starts; // worked out by hand from the track list
    uint32_t leadout;
};

// toc is set for every variant, so each image has both sheets to open.
discgen::Options opts(bool motorola, bool multiFile)
{
    discgen::Options o;
    o.motorola = motorola;
    o.multiFile = multiFile;
    o.toc = true;
    return o;
}

const std::vector<Variant>& variants()
{
    // Worked through for mixed_multi_motorola: track 1 starts at 10, after its 10 held sectors.
    // Track 2 starts at 10 + 100 + 20 + 75 = 205, track 3 at 205 + 100 + 30 = 335 and track 4 at
    // 335 + 100 = 435. The lead-out is 435 + 50 = 485. In pregap_and_index00_motorola, the 150
    // unheld sectors move track 1 itself to 150.
    static const std::vector<Variant> table = {
        { "single_file", { { Kind::Audio, 300 }, { Kind::Audio, 200 }, { Kind::Audio, 100 } },
            opts(false, false), { 0, 300, 500 }, 600 },
        { "multi_file", { { Kind::Audio, 300 }, { Kind::Audio, 200 }, { Kind::Audio, 100 } },
            opts(false, true), { 0, 300, 500 }, 600 },
        { "motorola", { { Kind::Audio, 300 }, { Kind::Audio, 200 } }, opts(true, false), { 0, 300 }, 500 },
        // INDEX 00 held in the data: the track starts after it.
        { "index00", { { Kind::Audio, 300 }, { Kind::Audio, 200, 75 }, { Kind::Audio, 100, 30 } },
            opts(false, false), { 0, 375, 605 }, 705 },
        // PREGAP not held in the data: everything after it moves.
        { "pregap", { { Kind::Audio, 300 }, { Kind::Audio, 200, 0, 150 }, { Kind::Audio, 100 } },
            opts(false, false), { 0, 450, 650 }, 750 },
        { "mode1_first", { { Kind::Mode1, 300 }, { Kind::Audio, 200, 0, 150 }, { Kind::Audio, 100 } },
            opts(false, false), { 0, 450, 650 }, 750 },
        { "mode2_last", { { Kind::Audio, 300 }, { Kind::Audio, 200 }, { Kind::Mode2, 300, 0, 150 } },
            opts(false, false), { 0, 300, 650 }, 950 },
        { "mixed_multi_motorola",
            { { Kind::Audio, 100, 10 }, { Kind::Mode1, 100, 20, 75 }, { Kind::Audio, 100, 0, 30 },
                { Kind::Mode2, 50 } },
            opts(true, true), { 10, 205, 335, 435 }, 485 },
        { "pregap_and_index00_motorola", { { Kind::Audio, 80, 0, 150 }, { Kind::Audio, 90, 40, 20 } },
            opts(true, false), { 150, 290 }, 380 },
    };
    return table;
}

// The parameter is the row index in variants() plus whether the .toc (true) or the cue is opened.
class ImageVariants : public ::testing::TestWithParam<std::tuple<size_t, bool>> { };

TEST_P(ImageVariants, TocAndEveryByteMatch)
{
    const auto& [index, useToc] = GetParam();
    const Variant& v = variants()[index];
    ScopedTempDir dir;
    const auto image = discgen::writeImage(dir.path().string(), "disc", v.tracks, v.options);
    // Checked first, so that a reader failure is not blamed on a generator that placed tracks
    // elsewhere.
    ASSERT_EQ(v.starts, image.trackStart) << "generator disagrees with the hand-worked layout";
    ASSERT_EQ(v.leadout, image.leadout);

    auto source = imagetest::open(useToc ? image.toc : image.cue);
    ASSERT_TRUE(source);
    imagetest::expectLayout(image, source->layout());
    // Chunks of 7 make reads straddle track, gap and file boundaries; chunks of 1 read each sector
    // alone.
    EXPECT_EQ(-1, imagetest::firstMismatch(*source, image, 7));
    EXPECT_EQ(-1, imagetest::firstMismatch(*source, image, 1));
}

INSTANTIATE_TEST_SUITE_P(All, ImageVariants,
    ::testing::Combine(::testing::Range<size_t>(0, variants().size()), ::testing::Bool()),
    [](const auto& info) {
        // Test names look like pregap_cue or pregap_toc.
        return std::string(variants()[std::get<0>(info.param)].name)
            + (std::get<1>(info.param) ? "_toc" : "_cue");
    });

TEST(ImageRead, OutsideTheDiscIsZerosAndFailure)
{
    ScopedTempDir dir;
    // One 50-sector track, so the lead-out is 50.
    const auto image = discgen::writeImage(dir.path().string(), "d", { { Kind::Audio, 50 } });
    auto source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    const size_t S = discgen::kSectorSize;
    // Filled with 0xAA, so any zero found afterwards was written by the reader.
    std::vector<uint8_t> buf(4 * S, 0xAA);
    auto zeros = [&](size_t from, size_t to) {
        return std::all_of(buf.begin() + static_cast<long>(from * S), buf.begin() + static_cast<long>(to * S),
            [](uint8_t b) { return b == 0; });
    };

    EXPECT_FALSE(source->readSectors(50, 4, buf.data()));
    EXPECT_TRUE(zeros(0, 4));

    std::fill(buf.begin(), buf.end(), 0xAA);
    // Sectors 48 and 49 exist while 50 and 51 do not. The call fails, yet 49 still holds its data
    // and the last two sectors are zeroed.
    EXPECT_FALSE(source->readSectors(48, 4, buf.data())) << "straddles the lead-out";
    uint8_t want[discgen::kSectorSize];
    discgen::expectedSector(image, 49, want);
    EXPECT_EQ(0, std::memcmp(want, buf.data() + S, S));
    EXPECT_TRUE(zeros(2, 4));

    std::fill(buf.begin(), buf.end(), 0xAA);
    // 0xFFFFFFFE + 4 is 2 in 32 bits. The read must fail and zero the buffer rather than return
    // sectors 0 and 1.
    EXPECT_FALSE(source->readSectors(0xFFFFFFFEu, 4, buf.data())) << "address arithmetic must not wrap";
    EXPECT_TRUE(zeros(0, 4));

    // A zero-sector read succeeds.
    EXPECT_TRUE(source->readSectors(0, 0, buf.data()));
}

TEST(ImageRead, BinsStayOpenForTheSourcesLifetime)
{
    VELLORA_LINUX_ONLY("removing a file that is open is a POSIX matter");
    ScopedTempDir dir;
    discgen::Options o;
    o.multiFile = true;
    const auto image
        = discgen::writeImage(dir.path().string(), "d", { { Kind::Audio, 40 }, { Kind::Audio, 30 } }, o);
    auto source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    // The bins are deleted only after the source is open.
    for (const auto& bin : image.bins)
        std::filesystem::remove(bin);
    EXPECT_EQ(-1, imagetest::firstMismatch(*source, image))
        << "the bins must be opened once, when the disc is";
}

TEST(ImageRead, BinShrinkingUnderTheReaderGivesZerosAndFailure)
{
    ScopedTempDir dir;
    const auto image = discgen::writeImage(dir.path().string(), "d", { { Kind::Audio, 40 } });
    auto source = imagetest::open(image.cue);
    ASSERT_TRUE(source);
    // Shrunk after opening to 10 whole sectors plus 100 bytes. Of sectors 10 and 11, one is
    // partial and one is gone; both must come back as zeros, and the read must fail.
    std::filesystem::resize_file(image.bins[0], 10 * discgen::kSectorSize + 100);
    std::vector<uint8_t> buf(2 * discgen::kSectorSize, 0xAA);
    EXPECT_FALSE(source->readSectors(10, 2, buf.data()));
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0; }));
}

} // namespace
