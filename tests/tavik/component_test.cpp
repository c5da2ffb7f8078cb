// The CD reader component over disc images, through its exported factory and drive map.
#include "discgen.h"
#include "tavik.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

// Lets unique_ptr release an instance through TVK_DeleteInstance rather than delete.
struct Deleter {
    void operator()(I_TAVIKROM* rom) const { TVK_DeleteInstance(rom); }
};

// Creates and initializes an instance; both calls return 1 on success.
std::unique_ptr<I_TAVIKROM, Deleter> makeRom()
{
    I_TAVIKROM* rom = nullptr;
    EXPECT_EQ(1, TVK_CreateInstance(&rom));
    EXPECT_EQ(1, rom->Init());
    return std::unique_ptr<I_TAVIKROM, Deleter>(rom);
}

// Reads a big-endian 32-bit value. The first byte is widened to uint32_t before the 24-bit shift
// so the shift cannot overflow int.
uint32_t be32(const uint8_t* p)
{
    return uint32_t { p[0] } << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

class Component : public ::testing::Test {
protected:
    void SetUp() override
    {
        discgen::Options o;
        o.toc = true;
        o.multiFile = true;
        o.motorola = true;
        image = discgen::writeImage(dir.path().string(), "disc",
            { { Kind::Mode1, 120 }, { Kind::Audio, 90, 0, 150 }, { Kind::Audio, 60, 20 } }, o);
        testsupport::writeFile(
            dir.file("broken.cue"), "FILE \"disc - track 01.bin\" BINARY\nTRACK 01 AUDIO\n");
        // Held through a pointer because its value depends on image, which only exists once SetUp
        // has run.
        drives = std::make_unique<ScopedEnv>("VELLORA_DRIVES",
            "D=" + image.cue + ";E=" + image.toc + ";F=" + dir.file("absent.cue")
                + ";G=" + dir.file("broken.cue") + ";H=" + image.cue + "?bad=300-301" + ";I=" + image.cue
                + "?flaky=300-301&bad=305");
    }

    // Every descriptor of the READ TOC answer against the generated layout.
    void expectToc(I_TAVIKROM& rom)
    {
        uint8_t toc[TVK_TOC_SIZE];
        ASSERT_EQ(1, rom.ReadTOC(toc, sizeof toc, 0));
        const size_t n = image.tracks.size();
        // Bytes 0-1 hold the big-endian length of the answer after those two bytes: 2 header bytes
        // plus 8 per descriptor, with one extra descriptor for the lead-out. Three tracks give 34.
        EXPECT_EQ(2 + 8 * (n + 1), size_t { toc[0] } << 8 | toc[1]);
        // Bytes 2 and 3 are the first and last track numbers.
        EXPECT_EQ(1, toc[2]);
        EXPECT_EQ(n, toc[3]);
        for (size_t i = 0; i <= n; ++i) {
            const uint8_t* d = toc + 4 + 8 * i;
            // The lead-out descriptor takes its data/audio bit from the last track.
            const bool data = (i < n ? image.tracks[i] : image.tracks.back()).kind != Kind::Audio;
            EXPECT_EQ(i < n ? i + 1 : 0xAA, d[2]);
            // Byte 1 packs ADR 1 with the control bits: 0x14 for a data track, 0x10 for audio.
            EXPECT_EQ(data ? 0x14 : 0x10, d[1]) << "descriptor " << i;
            // Bytes 4-7 hold the start LBA, big-endian. Byte 2 holds the track number, or 0xAA for
            // the lead-out.
            EXPECT_EQ(i < n ? image.trackStart[i] : image.leadout, be32(d + 4)) << "descriptor " << i;
        }
    }

    // Reads the whole disc in 13-sector chunks, the last one shorter. Returns the first LBA whose
    // read fails or whose bytes differ from discgen::expectedSector, or -1 when every sector
    // matches.
    long firstMismatch(I_TAVIKROM& rom)
    {
        const uint32_t chunk = 13;
        std::vector<uint8_t> got(chunk * TVK_SECTOR_SIZE);
        uint8_t want[TVK_SECTOR_SIZE];
        for (uint32_t lba = 0; lba < image.leadout; lba += chunk) {
            const uint32_t n = std::min(chunk, image.leadout - lba);
            if (rom.ReadSectors(lba, static_cast<int32_t>(n), got.data()) != 1)
                return lba;
            for (uint32_t i = 0; i < n; ++i) {
                discgen::expectedSector(image, lba + i, want);
                if (std::memcmp(want, got.data() + i * TVK_SECTOR_SIZE, TVK_SECTOR_SIZE) != 0)
                    return lba + i;
            }
        }
        return -1;
    }

    ScopedTempDir dir;
    discgen::Image image;
    std::unique_ptr<ScopedEnv> drives;
};

TEST_F(Component, CueAndTocImagesReadLikeADisc)
{
    auto rom = makeRom();
    uint8_t letters[26] = {};
    // Six mapped letters, D to I, including those whose image cannot be read.
    ASSERT_EQ(6, rom->EnumCDROMs(letters));
    for (char letter : { 'D', 'E' }) {
        SCOPED_TRACE(letter);
        ASSERT_EQ(1, rom->OpenCDROM(letter));
        expectToc(*rom);
        EXPECT_EQ(-1, firstMismatch(*rom));
        EXPECT_EQ(1, rom->CloseCDROM());
    }
}

TEST_F(Component, ReadsOutsideTheDiscAreZerosAndFail)
{
    auto rom = makeRom();
    ASSERT_EQ(1, rom->OpenCDROM('D'));
    // Prefilled with 0xAA so the zero check proves the reader wrote the sectors past the lead-out.
    std::vector<uint8_t> buf(3 * TVK_SECTOR_SIZE, 0xAA);
    // Starts on the last sector, so one sector is on the disc and two lie past the lead-out. The
    // call returns 0 but still delivers the valid sector.
    EXPECT_EQ(0, rom->ReadSectors(image.leadout - 1, 3, buf.data()));
    uint8_t want[TVK_SECTOR_SIZE];
    discgen::expectedSector(image, image.leadout - 1, want);
    EXPECT_EQ(0, std::memcmp(want, buf.data(), TVK_SECTOR_SIZE));
    EXPECT_TRUE(std::all_of(buf.begin() + TVK_SECTOR_SIZE, buf.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Component, EmptyOrBrokenImageOpensTheDriveButHasNoToc)
{
    auto rom = makeRom();
    for (char letter : { 'F', 'G' }) {
        SCOPED_TRACE(letter);
        ASSERT_EQ(1, rom->OpenCDROM(letter)) << "the drive exists even without a readable disc";
        uint8_t toc[TVK_TOC_SIZE];
        // Prefilled so the check below shows that a failing ReadTOC clears the whole buffer.
        std::memset(toc, 0xAA, sizeof toc);
        EXPECT_EQ(0, rom->ReadTOC(toc, sizeof toc, 0));
        EXPECT_TRUE(std::all_of(std::begin(toc), std::end(toc), [](uint8_t b) { return b == 0; }));
        std::vector<uint8_t> buf(TVK_SECTOR_SIZE, 0xAA);
        EXPECT_EQ(0, rom->ReadSectors(0, 1, buf.data()));
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(0, rom->OpenCDROM('Q')) << "no such drive";
}

TEST_F(Component, UnreadableSectorsOnAnImage)
{
    auto rom = makeRom();
    ASSERT_EQ(1, rom->OpenCDROM('H'));
    std::vector<uint8_t> buf(4 * TVK_SECTOR_SIZE);
    // Reads sectors 299 to 302. The call returns 0 because of 300-301, yet 299 and 302 arrive
    // intact and the bad pair comes back as zeros.
    EXPECT_EQ(0, rom->ReadSectors(299, 4, buf.data()));
    uint8_t want[TVK_SECTOR_SIZE];
    discgen::expectedSector(image, 299, want);
    EXPECT_EQ(0, std::memcmp(want, buf.data(), TVK_SECTOR_SIZE));
    EXPECT_TRUE(std::all_of(
        buf.begin() + TVK_SECTOR_SIZE, buf.begin() + 3 * TVK_SECTOR_SIZE, [](uint8_t b) { return b == 0; }));
    discgen::expectedSector(image, 302, want);
    EXPECT_EQ(0, std::memcmp(want, buf.data() + 3 * TVK_SECTOR_SIZE, TVK_SECTOR_SIZE));
}

TEST_F(Component, FlakySectorsReadWrongTwiceThenRight)
{
    auto rom = makeRom();
    ASSERT_EQ(1, rom->OpenCDROM('I'));
    uint8_t want[TVK_SECTOR_SIZE];
    discgen::expectedSector(image, 300, want);
    std::vector<std::vector<uint8_t>> reads;
    // Three reads of the same two sectors. The spec makes 300 and 301 wrong on the first two reads
    // and right on the third.
    for (int n = 0; n < 3; ++n) {
        std::vector<uint8_t> buf(2 * TVK_SECTOR_SIZE);
        EXPECT_EQ(1, rom->ReadSectors(300, 2, buf.data())) << "a flaky sector reports no error";
        reads.push_back(buf);
    }
    EXPECT_NE(0, std::memcmp(want, reads[0].data(), TVK_SECTOR_SIZE));
    EXPECT_NE(0, std::memcmp(want, reads[1].data(), TVK_SECTOR_SIZE));
    EXPECT_NE(reads[0], reads[1]) << "two wrong reads must not agree";
    EXPECT_EQ(0, std::memcmp(want, reads[2].data(), TVK_SECTOR_SIZE));
    discgen::expectedSector(image, 301, want);
    EXPECT_EQ(0, std::memcmp(want, reads[2].data() + TVK_SECTOR_SIZE, TVK_SECTOR_SIZE));
    // Its neighbours are untouched; the bad sector of the same spec still fails.
    std::vector<uint8_t> buf(TVK_SECTOR_SIZE);
    // Sector 302 lies outside the flaky range and reads correctly at once. Sector 305 falls under
    // the bad part of the same spec and fails.
    EXPECT_EQ(1, rom->ReadSectors(302, 1, buf.data()));
    discgen::expectedSector(image, 302, want);
    EXPECT_EQ(0, std::memcmp(want, buf.data(), TVK_SECTOR_SIZE));
    EXPECT_EQ(0, rom->ReadSectors(305, 1, buf.data()));
}

TEST_F(Component, DescribeDriveNamesWhatBacksALetter)
{
    char path[512];
    uint32_t flags = 99;
    // Fills path with the sheet behind a letter and flags with its kind.
    ASSERT_EQ(1, TVK_DescribeDrive('D', path, sizeof path, &flags));
    EXPECT_EQ(image.cue, path);
    EXPECT_EQ(TVK_DRIVE_IMAGE, flags);
    ASSERT_EQ(1, TVK_DescribeDrive('I', path, sizeof path, &flags));
    EXPECT_EQ(image.cue, path) << "the seams are not part of the path";
    EXPECT_EQ(TVK_DRIVE_IMAGE | TVK_DRIVE_SEAMS, flags);
    char small[4];
    // With a 4-byte buffer the path is cut to 3 characters plus NUL and the call still returns 1.
    // The flags pointer may be null.
    ASSERT_EQ(1, TVK_DescribeDrive('D', small, sizeof small, nullptr));
    EXPECT_EQ(3u, std::strlen(small));
    // An unmapped letter returns 0.
    EXPECT_EQ(0, TVK_DescribeDrive('Q', path, sizeof path, &flags));
}

} // namespace

namespace {

// An image opened as a drive: a letter from Z down that lists, opens and reads like the mapped ones.
TEST_F(Component, MountedImageBehavesAsADrive)
{
    ScopedTempDir flacDir;
    discgen::Options o;
    o.container = discgen::Container::Flac;
    const auto flac = discgen::writeImage(flacDir.path().string(), "f", { { Kind::Audio, 80 } }, o);
    char why[256] = "unchanged";
    // Mounting takes the highest free letter, Z here, and clears why on success.
    const int32_t letter = TVK_MountImage(flac.cue.c_str(), why, sizeof why);
    ASSERT_EQ('Z', letter) << why;
    EXPECT_STREQ("", why);
    // A null why with size 0 is accepted.
    EXPECT_EQ(letter, TVK_MountImage(flac.cue.c_str(), nullptr, 0)) << "the same sheet keeps its letter";

    auto rom = makeRom();
    uint8_t letters[26];
    const int32_t count = rom->EnumCDROMs(letters);
    ASSERT_GT(count, 0);
    // The mounted letter is listed last, after the letters from VELLORA_DRIVES.
    EXPECT_EQ('Z', letters[count - 1]);
    ASSERT_EQ(1, rom->OpenCDROM('Z'));
    std::vector<uint8_t> got(80 * TVK_SECTOR_SIZE);
    uint8_t want[TVK_SECTOR_SIZE];
    ASSERT_EQ(1, rom->ReadSectors(0, 80, got.data()));
    // Only the last of the 80 sectors is compared: the one read from the end of the FLAC.
    discgen::expectedSector(flac, 79, want);
    EXPECT_EQ(0, std::memcmp(want, got.data() + 79 * TVK_SECTOR_SIZE, TVK_SECTOR_SIZE));
    uint32_t flags = 0;
    ASSERT_EQ(1, TVK_DescribeDrive('Z', nullptr, 0, &flags));
    // A FLAC-backed image reports DECODED along with IMAGE.
    EXPECT_EQ(TVK_DRIVE_IMAGE | TVK_DRIVE_DECODED, flags);

    // What cannot be a disc gets no letter and says why.
    for (const std::string& bad : { dir.file("broken.cue"), dir.file("absent.cue"), flac.bins[0] }) {
        EXPECT_EQ(0, TVK_MountImage(bad.c_str(), why, sizeof why)) << bad;
        EXPECT_NE(0u, std::strlen(why)) << bad;
    }
    EXPECT_EQ(0, TVK_MountImage(nullptr, why, sizeof why));
}

} // namespace
