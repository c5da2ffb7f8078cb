// Disc arrival and removal notices from drive state changes.
#include "media_notices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Collects notices from the watcher's thread.
struct Inbox {
    // All three members are shared between the watcher's thread and the test; notices is read only
    // under lock.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<media::MediaNotice> notices;

    void add(const media::MediaNotice& n)
    {
        std::lock_guard g(lock);
        notices.push_back(n);
        arrived.notify_all();
    }
    // Returns true once at least count notices have arrived, or false when the timeout, 5 s by
    // default, passes first. The predicate also covers notices that arrived before the wait began.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock g(lock);
        return arrived.wait_for(g, timeout, [&] { return notices.size() >= count; });
    }
};

// The drives' states as the test sets them; read by the watcher's thread.
struct Drives {
    std::mutex lock;
    std::vector<std::pair<char, bool>> state;
    void set(std::vector<std::pair<char, bool>> s)
    {
        std::lock_guard g(lock);
        state = std::move(s);
    }
    // The probe captures this, so Drives must outlive the watcher. Each test declares drives
    // before its watcher, so drives is destroyed after it.
    media::DiscProbe probe()
    {
        return [this] {
            std::lock_guard g(lock);
            return state;
        };
    }
};

TEST(MediaWatcher, ReportsChangesNotTheStartingState)
{
    Drives drives;
    drives.set({ { 'D', true }, { 'E', false } });
    Inbox inbox;
    // The watcher polls every 20 ms, so the 100 ms sleep spans several polls in which nothing
    // changed.
    auto watcher = media::createSystemWatcher(20ms, drives.probe());
    ASSERT_TRUE(watcher->start([&](const media::MediaNotice& n) { inbox.add(n); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(inbox.notices.empty()) << "discs present at start are not news";

    drives.set({ { 'D', true }, { 'E', true } });
    ASSERT_TRUE(inbox.waitFor(1));
    drives.set({ { 'D', false }, { 'E', true } });
    ASSERT_TRUE(inbox.waitFor(2));
    // A drive that vanishes while empty raises no notice, and one that vanishes holding a disc
    // counts as a removal. Whether these two sets fall in one poll or two, exactly one more notice
    // is expected.
    drives.set({ { 'E', true } }); // drive D itself went away: nothing more, it was already empty
    drives.set({}); // drive E went away with its disc
    ASSERT_TRUE(inbox.waitFor(3));
    watcher->stop();

    std::lock_guard g(inbox.lock);
    ASSERT_EQ(3u, inbox.notices.size());
    EXPECT_EQ(media::MediaEvent::Arrived, inbox.notices[0].event);
    // A unit mask has one bit per drive letter, with A at bit 0: E is bit 4, value 16, and D is
    // bit 3, value 8.
    EXPECT_EQ(1u << ('E' - 'A'), inbox.notices[0].unitMask);
    EXPECT_EQ(media::MediaEvent::Removed, inbox.notices[1].event);
    EXPECT_EQ(1u << ('D' - 'A'), inbox.notices[1].unitMask);
    EXPECT_EQ(media::MediaEvent::Removed, inbox.notices[2].event);
    EXPECT_EQ(1u << ('E' - 'A'), inbox.notices[2].unitMask);
}

TEST(MediaWatcher, StopIsPromptAndFinal)
{
    Drives drives;
    drives.set({ { 'D', false } });
    Inbox inbox;
    // A 10 s poll interval makes any wait for the next poll show up in the timing check below.
    auto watcher = media::createSystemWatcher(10s, drives.probe());
    ASSERT_TRUE(watcher->start([&](const media::MediaNotice& n) { inbox.add(n); }));
    const auto before = std::chrono::steady_clock::now();
    watcher->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "stop must not wait for the poll interval";
    // A change made after stop must never be reported, even after the 50 ms wait.
    drives.set({ { 'D', true } });
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(inbox.notices.empty());
    watcher->stop(); // twice is fine
}

TEST(MediaWatcher, TestWatcherDeliversPostedNoticesInOrder)
{
    Inbox inbox;
    auto watcher = media::createTestWatcher();
    ASSERT_TRUE(watcher->start([&](const media::MediaNotice& n) { inbox.add(n); }));
    // Posted notices bypass any probe. maskOf('F') is bit 5, value 32, as the last check confirms.
    watcher->post({ media::MediaEvent::Arrived, media::maskOf('F') });
    watcher->post({ media::MediaEvent::Removed, media::maskOf('F') });
    ASSERT_TRUE(inbox.waitFor(2));
    watcher->stop();
    EXPECT_EQ(media::MediaEvent::Arrived, inbox.notices[0].event);
    EXPECT_EQ(media::MediaEvent::Removed, inbox.notices[1].event);
    EXPECT_EQ(1u << 5, inbox.notices[1].unitMask);
}

} // namespace
