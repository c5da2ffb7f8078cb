// Reading tracks for accurate rips over generated disc images: the read offset correction, burst and
// secure reading with the image reader's fault seams (?bad=, ?flaky=), and libcdio-paranoia.
#include "disc/drive_access.h"
#include "pipeline/disc_rip_job.h"
#include "verify/shifted_reader.h"
#include "verify/track_sources.h"
#include "verify_disc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

using namespace vlr::verify;
using discgen::Kind;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;
using verifytest::discPcm;
using verifytest::slice;

constexpr size_t kSector = VLR_SECTOR_SIZE;

// Every test gets a fresh image of three audio tracks (40, 30 and 25 sectors) and the image's true
// PCM to compare against.
class Sources : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = discgen::writeImage(
            dir.path().string(), "disc", { { Kind::Audio, 40 }, { Kind::Audio, 30 }, { Kind::Audio, 25 } });
        truth = discPcm(image);
    }
    vlr::DriveHandle mapAndOpen(const std::string& seams = "")
    {
        env.reset(); // restores the variable first, so the new one is not undone later
        // The seams are appended to the cue path, so fault options such as ?bad= become part of
        // the drive mapping.
        env = std::make_unique<ScopedEnv>("VELLORA_DRIVES", "D=" + image.cue + seams);
        vlr::DriveHandle drive(vlr::OpenDrive('D'));
        if (!drive)
            throw std::runtime_error("drive D does not open");
        return drive;
    }
    // Reads until the source returns zero sectors. n counts sectors, so a short last read appends
    // only what came back.
    std::vector<uint8_t> readAll(vlr::TrackSource& source, size_t piece)
    {
        std::vector<uint8_t> out, buf(piece * kSector);
        while (size_t n = source.read(buf.data(), piece))
            out.insert(out.end(), buf.begin(), buf.begin() + n * kSector);
        return out;
    }

    ScopedTempDir dir;
    discgen::Image image;
    std::vector<uint8_t> truth;
    std::unique_ptr<ScopedEnv> env;
};

TEST_F(Sources, OffsetCorrectionShiftsSamplesWithZerosBeyondTheDisc)
{
    auto drive = mapAndOpen();
    DriveSectorReader raw(*drive);
    // The offsets include one whole sector (588), more than a sector (667, -1164) and just over a
    // sector negative (-589).
    for (int32_t offset : { 0, 6, -30, 588, 667, -1164, -589 }) {
        SCOPED_TRACE(offset);
        ShiftedReader shifted(raw, image.leadout, offset);
        std::vector<uint8_t> got(truth.size());
        std::vector<bool> unreadable;
        for (uint32_t lba = 0; lba < image.leadout; lba += 7) { // pieces that straddle every boundary
            const uint32_t n = std::min<uint32_t>(7, image.leadout - lba);
            shifted.read(lba, n, got.data() + size_t { lba } * kSector, unreadable);
            for (bool u : unreadable)
                EXPECT_FALSE(u) << "the disc's edges are silence, not read errors";
        }
        std::vector<uint8_t> want(truth.size(), 0);
        // A sample is 4 bytes, so the byte shift is offset * 4. Wanted byte i is truth byte i +
        // shift, and zero when that falls off either end; at +6, byte 0 takes truth byte 24.
        const int64_t shift = int64_t { offset } * 4;
        for (int64_t i = 0; i < static_cast<int64_t>(want.size()); ++i)
            if (i + shift >= 0 && i + shift < static_cast<int64_t>(truth.size()))
                want[i] = truth[i + shift];
        EXPECT_TRUE(got == want);
    }
}

TEST_F(Sources, ShiftedImageReadsTrueAfterCorrection)
{
    for (int32_t offset : { 6, -30 }) {
        SCOPED_TRACE(offset);
        // The expectation is that a ShiftedReader with the same offset gives back the unshifted
        // truth.
        verifytest::shiftImage(image, offset);
        auto drive = mapAndOpen();
        DriveSectorReader raw(*drive);
        ShiftedReader shifted(raw, image.leadout, offset);
        TrackReadReport report;
        // Track 2 is sectors 40 to 69.
        BurstSource track2(shifted, image.trackStart[1], 30, report);
        EXPECT_TRUE(readAll(track2, 8) == slice(truth, image.trackStart[1], 30));
    }
}

TEST_F(Sources, BurstCountsUnreadableSectorsByAddress)
{
    // 42 and 43 are in track 2; with an offset of +6 samples sector 44 also takes samples from 45.
    auto drive = mapAndOpen("?bad=42-43,45");
    DriveSectorReader raw(*drive);
    ShiftedReader shifted(raw, image.leadout, 6);
    TrackReadReport report;
    BurstSource track2(shifted, image.trackStart[1], 30, report);
    const auto got = readAll(track2, 32);
    EXPECT_EQ(got.size(), 30 * kSector);
    // With +6, corrected sector n draws on raw sectors n and n+1, so bad raw sectors 42, 43 and 45
    // spoil 41 through 45.
    EXPECT_EQ(report.unreadable, (std::vector<uint32_t> { 41, 42, 43, 44, 45 }));
    EXPECT_EQ(track2.unreadableSectors(), 5u);
    // A burst read yields no test CRC.
    EXPECT_FALSE(report.testCrc);
}

TEST_F(Sources, SecureReadingRepairsFlakySectorsAndReportsWhatStaysBad)
{
    // Track 2 holds sectors 40 to 69. Sectors 45 and 46 fail only at first; 60 never reads.
    auto drive = mapAndOpen("?flaky=45-46&bad=60");
    DriveSectorReader raw(*drive);
    ShiftedReader shifted(raw, image.leadout, 0);
    TrackReadReport report;
    SecureSource track2(shifted, image.trackStart[1], 30, report);
    const auto got = readAll(track2, 5);
    std::vector<uint8_t> want = slice(truth, image.trackStart[1], 30);
    // Sector 60 is 20 sectors into track 2 and is expected as zeros.
    std::fill(want.begin() + (60 - 40) * kSector, want.begin() + (61 - 40) * kSector, 0);
    EXPECT_TRUE(got == want) << "flaky sectors come out right, the bad one as silence";
    EXPECT_EQ(report.repaired, (std::vector<uint32_t> { 45, 46 }));
    EXPECT_EQ(report.unreadable, (std::vector<uint32_t> { 60 }));
    EXPECT_TRUE(report.unstable.empty());
    ASSERT_TRUE(report.testCrc);
    EXPECT_TRUE(report.secure);
    EXPECT_GT(report.rereads, 0u);
    // The first pass read the flaky sectors wrong, so its CRC differs from the delivered data's.
    TrackReadReport clean;
    auto drive2 = mapAndOpen();
    DriveSectorReader raw2(*drive2);
    ShiftedReader shifted2(raw2, image.leadout, 0);
    // Track 1 on an image without seams: nothing to repair, nothing unreadable and no rereads.
    SecureSource plain(shifted2, image.trackStart[0], 40, clean);
    readAll(plain, 40);
    EXPECT_TRUE(clean.repaired.empty() && clean.unreadable.empty() && clean.unstable.empty());
    EXPECT_EQ(clean.rereads, 0u);
}

// A secure pass reads each track whole before handing any of it over: its progress must move meanwhile.
TEST_F(Sources, SecurePassProgressMovesBeforeTheTrackIsHandedOver)
{
    auto drive = mapAndOpen();
    DriveSectorReader raw(*drive);
    ShiftedReader shifted(raw, image.leadout, 0);
    std::map<uint32_t, TrackReadReport> reports;
    struct Delivery : vlr::TrackObserver {
        std::mutex lock;
        std::set<uint32_t> started;
        void trackBegins(uint32_t, uint64_t) override { }
        void pcm(uint32_t track, const uint8_t*, size_t) override
        {
            std::lock_guard hold(lock);
            started.insert(track);
        }
        void trackEnds(uint32_t, bool) override { }
    } delivery;
    std::map<uint32_t, uint32_t> beforeDelivery; // the highest percent of a track before its first block
    uint32_t overall = 0;
    bool overallFell = false;

    vlr::DiscRipRequest r;
    r.drive = 'D';
    r.jobs = 1;
    r.sourcesReadFirst = true;
    r.observer = &delivery;
    const uint32_t lengths[] = { 40, 30, 25 };
    for (uint32_t t = 1; t <= 3; ++t)
        r.tracks.push_back({ t, dir.file("t" + std::to_string(t) + ".wav") });
    r.source = [&](uint32_t t) {
        return std::make_unique<SecureSource>(shifted, image.trackStart[t - 1], lengths[t - 1], reports[t]);
    };
    r.progress = [&](const vlr::RipProgress& p) {
        std::lock_guard hold(delivery.lock);
        if (!delivery.started.count(p.track))
            beforeDelivery[p.track] = std::max(beforeDelivery[p.track], p.trackPercent);
        // Overall progress must never move backwards across the three tracks.
        overallFell |= p.overallPercent < overall;
        overall = p.overallPercent;
        return true;
    };
    const vlr::DiscRipResult result = vlr::DiscRipJob(r).run();
    ASSERT_EQ(result.status, vlr::RunStatus::Done) << result.error;
    // Every track reaches exactly 50% before its first block is delivered, which is the secure
    // pass's share of that track's progress.
    EXPECT_EQ(beforeDelivery, (std::map<uint32_t, uint32_t> { { 1, 50 }, { 2, 50 }, { 3, 50 } }));
    EXPECT_EQ(overall, 100u);
    EXPECT_FALSE(overallFell);
}

TEST_F(Sources, ParanoiaReadsACueImageLikeTheDisc)
{
    VELLORA_LINUX_ONLY("libcdio-paranoia is not part of the Windows build");
    env = std::make_unique<ScopedEnv>("VELLORA_DRIVES", "D=" + image.cue);
    std::string why;
    auto paranoia = openParanoiaReader('D', why);
    ASSERT_TRUE(paranoia) << why;
    ShiftedReader shifted(*paranoia, image.leadout, 6);
    TrackReadReport report;
    SecureSource track3(shifted, image.trackStart[2], 25, report);
    std::vector<uint8_t> want(25 * kSector, 0);
    // At +6 the track's first byte is 24 bytes past its raw start. Copying the truth to its end
    // leaves the last 24 bytes zero.
    const size_t from = size_t { image.trackStart[2] } * kSector + 24;
    std::copy(truth.begin() + from, truth.end(), want.begin()); // last 6 samples: past the disc
    EXPECT_TRUE(readAll(track3, 10) == want);
    EXPECT_TRUE(report.unreadable.empty() && report.repaired.empty());

    // An image with injected faults is left to the drive object, which injects them.
    env.reset();
    env = std::make_unique<ScopedEnv>("VELLORA_DRIVES", "D=" + image.cue + "?flaky=3");
    // With fault seams in the mapping, the paranoia reader does not open, and why names the
    // faults.
    EXPECT_FALSE(openParanoiaReader('D', why));
    EXPECT_NE(why.find("fault"), std::string::npos);
}

} // namespace
