// Track checksums against published vectors (a 3-track disc of LCG samples) and values from an
// independent reference script (reference_checksums.py), fed in pieces of many sizes.
#include "verify/track_checksums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using vlr::verify::TrackChecksums;

constexpr size_t kWordsPerSector = 588;

std::vector<uint8_t> bytesOf(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * b)));
    return bytes;
}

// x = x * 1664525 + 1013904223 from 0x12345678; each stereo word is x after the step.
std::vector<uint32_t> lcgWords(size_t count)
{
    std::vector<uint32_t> words(count);
    uint32_t x = 0x12345678;
    for (auto& w : words) {
        x = x * 1664525u + 1013904223u;
        w = x;
    }
    return words;
}

struct Sums {
    uint32_t v1, v2, frame450, crc;
};

Sums checksum(const std::vector<uint8_t>& pcm, bool first, bool last, size_t piece)
{
    TrackChecksums sums(first, last, pcm.size() / 4);
    for (size_t at = 0; at < pcm.size(); at += piece)
        sums.feed(pcm.data() + at, std::min(piece, pcm.size() - at));
    EXPECT_EQ(sums.samples(), pcm.size() / 4);
    return { sums.arV1(), sums.arV2(), sums.frame450(), sums.copyCrc() };
}

// Pieces that split samples (1, 3, 7 bytes), split sectors, and the whole track at once.
const size_t kPieces[] = { 1, 3, 7, 4, 2352, 5000, SIZE_MAX };

TEST(TrackChecksums, PublishedThreeTrackDisc)
{
    // Disc of 500, 300 and 600 sectors; values published with the generator (and re-computed by the script).
    const std::vector<uint32_t> disc = lcgWords((500 + 300 + 600) * kWordsPerSector);
    struct Case {
        size_t startSector, sectors;
        bool first, last;
        Sums expected;
    } cases[] = {
        { 0, 500, true, false, { 0x00786596, 0x09b4ab92, 0xc2c2298a, 0x41be4f03 } },
        { 500, 300, false, false, { 0x70ff3938, 0x416b328f, 0, 0x0180fa79 } }, // too short for sector 450
        { 800, 600, false, true, { 0xb4a5746e, 0xd390275c, 0x5579668a, 0x9701504f } },
        { 0, 500, true, true,
            { 0xdbb4cb14, 0xcb43b0dd, 0xc2c2298a, 0x41be4f03 } }, // track 1 as a 1-track disc
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> words(disc.begin() + c.startSector * kWordsPerSector,
            disc.begin() + (c.startSector + c.sectors) * kWordsPerSector);
        const auto pcm = bytesOf(words);
        for (size_t piece : kPieces) {
            SCOPED_TRACE(testing::Message() << "track at " << c.startSector << ", pieces of " << piece);
            const Sums got = checksum(pcm, c.first, c.last, piece);
            EXPECT_EQ(got.v1, c.expected.v1);
            EXPECT_EQ(got.v2, c.expected.v2);
            EXPECT_EQ(got.frame450, c.expected.frame450);
            EXPECT_EQ(got.crc, c.expected.crc);
        }
    }
}

TEST(TrackChecksums, LargeWordsEveryEdgeCombination)
{
    // 460 sectors of words near 2^32, so the high halves of the products (v2) carry a lot.
    std::vector<uint32_t> words(460 * kWordsPerSector);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (static_cast<uint32_t>(i) * 0x9E3779B9u) ^ 0xFFFF0000u;
    const auto pcm = bytesOf(words);
    struct Case {
        bool first, last;
        uint32_t v1, v2;
    } cases[] = {
        { true, true, 0x24aea32c, 0x4f257df9 },
        { false, false, 0x92da7d50, 0xd504848c },
        { true, false, 0xdffc1938, 0x2205342b },
        { false, true, 0xd78d0744, 0x0224ce5a },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " last " << c.last);
        const Sums got = checksum(pcm, c.first, c.last, 4097);
        EXPECT_EQ(got.v1, c.v1);
        EXPECT_EQ(got.v2, c.v2);
        EXPECT_EQ(got.frame450, 0x05af636cu);
        EXPECT_EQ(got.crc, 0x0b18472cu);
    }
}

TEST(TrackChecksums, EdgeSamplesLeftOutExactly)
{
    // First track: multipliers from 2940 count, so sample 2938 (m 2939) is ignored and 2939 is not.
    // Last track: the last 2940 samples are ignored.
    const uint64_t n = 20 * kWordsPerSector;
    auto sumWithOne = [&](uint64_t at, bool first, bool last) {
        std::vector<uint32_t> words(n, 0);
        words[at] = 1;
        const auto pcm = bytesOf(words);
        return checksum(pcm, first, last, pcm.size()).v1;
    };
    EXPECT_EQ(sumWithOne(2938, true, false), 0u);
    EXPECT_EQ(sumWithOne(2939, true, false), 2940u);
    EXPECT_EQ(sumWithOne(n - 2941, false, true), n - 2940);
    EXPECT_EQ(sumWithOne(n - 2940, false, true), 0u);
    EXPECT_EQ(sumWithOne(0, false, false), 1u);
    // Shorter than the two edges together: nothing counts, nothing breaks.
    TrackChecksums tiny(true, true, 100);
    const std::vector<uint8_t> pcm(400, 0xFF);
    tiny.feed(pcm.data(), pcm.size());
    EXPECT_EQ(tiny.arV1(), 0u);
    EXPECT_EQ(tiny.arV2(), 0u);
}

TEST(TrackChecksums, SilenceAndNothing)
{
    TrackChecksums none(true, true, 0);
    EXPECT_EQ(none.copyCrc(), 0u);
    EXPECT_EQ(none.arV1(), 0u);
    const std::vector<uint8_t> silence(2352 * 460, 0);
    TrackChecksums quiet(false, false, silence.size() / 4);
    quiet.feed(silence.data(), silence.size());
    EXPECT_EQ(quiet.arV1(), 0u);
    EXPECT_EQ(quiet.arV2(), 0u);
    EXPECT_EQ(quiet.frame450(), 0u);
    EXPECT_NE(quiet.copyCrc(), 0u); // the CRC of zeros is not zero
}

} // namespace
