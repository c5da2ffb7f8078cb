// The track player on generated discs and the test sound card: reports, the end of a track,
// seeks, one streaming thread at a time, what is heard, and destruction while threads run.
#include "audio/test_backend.h"
#include "discgen.h"
#include "player/track_player_impl.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace tb = audio::testbackend;
using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

constexpr uint32_t kEnd = 0xFFFFFFFFu;
constexpr size_t kSector = 2352;
constexpr size_t kBuffer = 65536;

// The position callback carries no context: the reports land here.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> values;
    int ends = 0;
    // Runs on the streaming thread after each report is recorded.
    std::function<void(uint32_t)> hook;

    void clear()
    {
        std::lock_guard lock(mutex);
        values.clear();
        ends = 0;
    }
    std::vector<uint32_t> snapshot()
    {
        std::lock_guard lock(mutex);
        return values;
    }
    bool waitEnds(int count, std::chrono::milliseconds timeout = 20s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return ends >= count; });
    }
};
Reports g_reports;

void onPosition(uint32_t position)
{
    std::function<void(uint32_t)> hook;
    {
        std::lock_guard lock(g_reports.mutex);
        g_reports.values.push_back(position);
        if (position == kEnd)
            ++g_reports.ends;
        hook = g_reports.hook;
    }
    if (hook)
        hook(position);
    g_reports.changed.notify_all();
}

std::vector<uint32_t> range(uint32_t from, uint32_t to, bool end = true)
{
    std::vector<uint32_t> v;
    for (uint32_t p = from; p < to; ++p)
        v.push_back(p);
    if (end)
        v.push_back(kEnd);
    return v;
}

// The bytes of sectors [from, to) of a track, as the disc holds them.
std::vector<uint8_t> trackBytes(int track, uint32_t from, uint32_t to)
{
    std::vector<uint8_t> bytes((to - from) * kSector);
    for (uint32_t k = from; k < to; ++k)
        discgen::audioSector(track, k, bytes.data() + (k - from) * kSector);
    return bytes;
}

// Whole buffers only: the partly filled one is not heard until it is full.
std::vector<uint8_t> wholeBuffers(std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() / kBuffer * kBuffer);
    return bytes;
}

struct PlayerDeleter {
    void operator()(TrackPlayer* p) const { vlr::destroyTrackPlayer(p); }
};
using PlayerPtr = std::unique_ptr<TrackPlayer, PlayerDeleter>;

class Player : public ::testing::Test {
protected:
    // Tracks of 60, 120 and 600 sectors.
    static constexpr uint32_t kLength[] = { 0, 60, 120, 600 };

    void SetUp() override
    {
        tb::setAutoPlay(true);
        tb::setFailOpen(false);
        g_reports.clear();
        g_reports.hook = nullptr;
        image = discgen::writeImage(dir.path().string(), "disc",
            { { discgen::Kind::Audio, kLength[1] }, { discgen::Kind::Audio, kLength[2] },
                { discgen::Kind::Audio, kLength[3] } });
        mapDrive("");
        player.reset(vlr::createTrackPlayer());
        ASSERT_NE(nullptr, player);
    }
    void TearDown() override
    {
        player.reset();
        g_reports.hook = nullptr;
        tb::setAutoPlay(false);
    }
    void mapDrive(const std::string& suffix) { drives.emplace("VELLORA_DRIVES", "D=" + image.cue + suffix); }
    // Opens track t from its start and plays it.
    void playTrack(int32_t t)
    {
        ASSERT_EQ(1, player->Open('D', t, onPosition));
        player->SetPosition(0);
        ASSERT_NE(0, player->Play());
    }

    ScopedEnv backend { "VELLORA_AUDIO", "test" };
    ScopedTempDir dir;
    discgen::Image image;
    std::optional<ScopedEnv> drives;
    PlayerPtr player;
};

TEST_F(Player, PlaysATrackWithOneReportPerSectorThenOneEndMarker)
{
    playTrack(1);
    ASSERT_TRUE(g_reports.waitEnds(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(range(0, 60), g_reports.snapshot());
    EXPECT_EQ(wholeBuffers(trackBytes(1, 0, 60)), tb::heard());

    // Ended: the position is at the length, so Play ends at once.
    g_reports.clear();
    EXPECT_NE(0, player->Play());
    ASSERT_TRUE(g_reports.waitEnds(1));
    EXPECT_EQ(std::vector<uint32_t> { kEnd }, g_reports.snapshot());
}

TEST_F(Player, EndReportStartsTheNextTrack)
{
    // As the main window does: SetTrack, SetPosition and Play from inside the end report.
    std::atomic<int> ends { 0 };
    g_reports.hook = [&](uint32_t p) {
        if (p == kEnd && ++ends == 1) {
            player->SetTrack(2);
            player->SetPosition(0);
            EXPECT_NE(0, player->Play());
        }
    };
    playTrack(1);
    ASSERT_TRUE(g_reports.waitEnds(2));
    auto expected = range(0, 60);
    const auto second = range(0, 120);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, g_reports.snapshot());
    auto bytes = trackBytes(1, 0, 60);
    const auto more = trackBytes(2, 0, 120);
    bytes.insert(bytes.end(), more.begin(), more.end());
    EXPECT_EQ(wholeBuffers(bytes), tb::heard());
}

TEST_F(Player, SetTrackKeepsThePositionAndNoTrackEndsAtOnce)
{
    playTrack(1);
    ASSERT_TRUE(g_reports.waitEnds(1));
    // Position 60 after track 1: the longer track 2 goes on from there, the shorter 1 ends.
    g_reports.clear();
    ASSERT_EQ(1, player->SetTrack(2));
    ASSERT_NE(0, player->Play());
    ASSERT_TRUE(g_reports.waitEnds(1));
    EXPECT_EQ(range(60, 120), g_reports.snapshot());

    for (int32_t t : { 1, 0, 4, -1 }) {
        g_reports.clear();
        ASSERT_EQ(1, player->SetTrack(t)) << t;
        player->SetPosition(t == 1 ? 100 : 0);
        ASSERT_NE(0, player->Play());
        ASSERT_TRUE(g_reports.waitEnds(1));
        EXPECT_EQ(std::vector<uint32_t> { kEnd }, g_reports.snapshot()) << "track " << t;
    }
}

TEST_F(Player, OpenFailsOnAnEmptyOrUnknownDrive)
{
    EXPECT_EQ(0, player->Open('Q', 1, onPosition));
    drives.emplace("VELLORA_DRIVES", "D=" + dir.file("none.cue"));
    EXPECT_EQ(0, player->Open('D', 1, onPosition)) << "no disc: the table of contents cannot be read";
    mapDrive("");
    EXPECT_EQ(1, player->Open('D', 1, onPosition));
}

TEST_F(Player, SeeksMoveByFourHundredFiftySectors)
{
    ASSERT_EQ(1, player->Open('D', 3, onPosition));
    struct Case {
        uint32_t from;
        bool forward;
        uint32_t first;
    };
    const Case cases[] = {
        { 450, false, 0 },
        { 451, false, 1 },
        { 0, false, 0 },
        { 500, false, 50 },
        { 10, true, 460 },
    };
    for (const auto& c : cases) {
        g_reports.clear();
        player->SetPosition(c.from);
        c.forward ? player->Forward() : player->Back();
        ASSERT_NE(0, player->Play());
        ASSERT_TRUE(g_reports.waitEnds(1));
        const auto reports = g_reports.snapshot();
        EXPECT_EQ(c.first, reports.front()) << c.from << (c.forward ? " forward" : " back");
    }
}

TEST_F(Player, ForwardNearTheEndGivesOneEndMarker)
{
    g_reports.hook = [&](uint32_t p) {
        if (p == 500)
            player->Forward(); // during the report: lands one sector further on
    };
    playTrack(3);
    ASSERT_TRUE(g_reports.waitEnds(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(range(0, 501), g_reports.snapshot());
    // Both flags are clear again: Play works and ends at once (951 is past the end).
    g_reports.clear();
    ASSERT_NE(0, player->Play());
    ASSERT_TRUE(g_reports.waitEnds(1));
    EXPECT_EQ(std::vector<uint32_t> { kEnd }, g_reports.snapshot());
}

TEST_F(Player, PlayWhilePlayingAndStopPlayBurstsKeepOneThread)
{
    tb::setAutoPlay(false);
    playTrack(3);
    ASSERT_TRUE(tb::waitQueued(8, 5s)); // the thread now waits for a free buffer
    EXPECT_NE(0, player->Play()) << "already playing";
    // Pause and resume as fast as the buttons allow; the thread that is still finishing its
    // pass carries on, no second one starts.
    for (int i = 0; i < 200; ++i) {
        player->Stop();
        EXPECT_NE(0, player->Play());
        if (i == 100)
            tb::setAutoPlay(true);
    }
    ASSERT_TRUE(g_reports.waitEnds(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(range(0, 600), g_reports.snapshot()) << "a second thread would repeat or skip positions";
}

TEST_F(Player, StopThenPlayHearsThePartlyFilledBufferFirst)
{
    tb::setAutoPlay(false);
    std::atomic<bool> stopped { false };
    g_reports.hook = [&](uint32_t p) {
        if (p == 30 && !stopped) {
            player->Stop(); // sectors 0-29 written: buffer 1 queued, 5024 bytes in buffer 2
            stopped = true;
        }
    };
    playTrack(3);
    while (!stopped)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms); // the pass ends with sector 30 in the buffer
    EXPECT_EQ(1u, tb::flushedBuffers()) << "Stop dropped the queued buffer";

    g_reports.hook = nullptr;
    tb::setAutoPlay(true);
    player->SetPosition(100);
    ASSERT_NE(0, player->Play());
    ASSERT_TRUE(g_reports.waitEnds(1));
    auto bytes = trackBytes(3, 0, 31);
    bytes.erase(bytes.begin(), bytes.begin() + kBuffer);
    const auto rest = trackBytes(3, 100, 600);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    EXPECT_EQ(wholeBuffers(bytes), tb::heard());
}

TEST_F(Player, UnreadableSectorPlaysAsSilence)
{
    const uint32_t bad = image.trackStart[0] + 5;
    mapDrive("?bad=" + std::to_string(bad));
    playTrack(1);
    ASSERT_TRUE(g_reports.waitEnds(1));
    auto bytes = trackBytes(1, 0, 60);
    std::fill(bytes.begin() + 5 * kSector, bytes.begin() + 6 * kSector, 0);
    EXPECT_EQ(wholeBuffers(bytes), tb::heard());
}

TEST_F(Player, VolumeSetsBothChannelsAndReadsTheLeft)
{
    EXPECT_EQ(0xFFFF, player->GetVolume());
    EXPECT_EQ(0, player->SetVolume(0x12345));
    EXPECT_EQ(0x2345, player->GetVolume());
    EXPECT_EQ(0x23452345u, tb::rawVolume());
    tb::setRawVolume(0x1234ABCDu);
    EXPECT_EQ(0xABCD, player->GetVolume());
}

TEST_F(Player, OpenAndSetTrackDuringPlaybackAreSafe)
{
    // The main window reselects the drive while a track plays; TSan and ASan watch this one.
    std::atomic<int> plays { 0 };
    g_reports.hook = [&](uint32_t p) {
        if (p == kEnd && ++plays < 6) {
            player->SetTrack(3);
            player->SetPosition(0);
            player->Play();
        }
    };
    playTrack(3);
    std::atomic<bool> quit { false };
    std::thread reselect([&] {
        while (!quit) {
            player->Open('D', 3, onPosition);
            player->SetTrack(3);
            std::this_thread::sleep_for(1ms);
        }
    });
    const bool ended = g_reports.waitEnds(6);
    quit = true;
    reselect.join();
    ASSERT_TRUE(ended);
}

TEST_F(Player, DeleteWhilePlayingWaitsForTheThread)
{
    tb::setAutoPlay(false);
    playTrack(3);
    ASSERT_TRUE(tb::waitQueued(8, 5s)); // the thread is blocked in Write
    player.reset();
    EXPECT_FALSE(tb::deviceOpen());

    // Deleted right after Play, before the new thread has even run.
    tb::setAutoPlay(true);
    for (int i = 0; i < 30; ++i) {
        PlayerPtr p(vlr::createTrackPlayer());
        ASSERT_EQ(1, p->Open('D', 3, onPosition));
        ASSERT_NE(0, p->Play());
    }
    vlr::destroyTrackPlayer(nullptr);
}

TEST_F(Player, DeleteWaitsForARunningEndReport)
{
    std::atomic<bool> inReport { false };
    std::atomic<bool> reportDone { false };
    std::atomic<int32_t> lateplay { -1 };
    g_reports.hook = [&](uint32_t p) {
        if (p != kEnd)
            return;
        inReport = true;
        std::this_thread::sleep_for(300ms);
        lateplay = player->Play(); // the window starting the next track while it is deleted
        reportDone = true;
    };
    playTrack(1);
    while (!inReport)
        std::this_thread::sleep_for(1ms);
    TrackPlayer* raw = player.get();
    vlr::destroyTrackPlayer(raw);
    EXPECT_TRUE(reportDone) << "destruction returned while the report still used the player";
    EXPECT_EQ(0, lateplay) << "no thread starts once destruction has begun";
    (void)player.release();
}

} // namespace
