// The wave output devices: done reports exactly once and in order, reset flushing all at once,
// real-time pace of the null device, the backend choice, and the PulseAudio backend on a real
// daemon of the test's own.
#include "audio/test_backend.h"
#include "audio/wave_device.h"
#include "pulse_daemon.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::ScopedEnv;

// Collects the done reports of one device.
struct Reports {
    // The mutex guards all four fields, since proc runs on the device's side while the test thread
    // reads them through waitDone, clear and snapshot.
    std::mutex mutex;
    std::condition_variable changed;
    // Headers in the order the device reported them; expectInOrder compares them by address with
    // the Buffers' headers.
    std::vector<audio::WaveHeader*> done;
    int opened = 0;
    int closed = 0;

    // The device calls this for every message, with instance carrying the Reports address given as
    // the last argument of openWaveDevice. Only kDone carries a header in param1; other messages
    // just bump a counter, and unknown ones are ignored but still wake the waiters.
    static void proc(audio::WaveDevice*, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t)
    {
        auto& r = *reinterpret_cast<Reports*>(instance);
        std::lock_guard lock(r.mutex);
        if (message == audio::kDone)
            r.done.push_back(reinterpret_cast<audio::WaveHeader*>(param1));
        else if (message == audio::kOpened)
            ++r.opened;
        else if (message == audio::kClosed)
            ++r.closed;
        // Notifying after every message, still under the lock, lets waitDone re-check its count
        // without missing a report.
        r.changed.notify_all();
    }
    // Returns false if fewer than count reports came within the timeout; the predicate also covers
    // reports that arrived before the wait began.
    bool waitDone(std::size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return done.size() >= count; });
    }
    // Only the done list is emptied; opened and closed keep counting over the device's whole life,
    // so the tests can check for exactly one of each.
    void clear()
    {
        std::lock_guard lock(mutex);
        done.clear();
    }
    // Returns a copy taken under the lock, so the caller can inspect it while proc may still
    // append.
    std::vector<audio::WaveHeader*> snapshot()
    {
        std::lock_guard lock(mutex);
        return done;
    }
};

// Buffers of a given length, prepared on the device, unprepared at scope end.
struct Buffers {
    // Each header points into its own byte vector, which is sized here and never resized, so the
    // pointers stay valid. The fill i * 7 + k, cut to a byte, makes the buffers differ: buffer 1,
    // byte 2 holds 9.
    Buffers(audio::WaveDevice& device, std::size_t count, uint32_t bytes)
        : device(device)
        , data(count, std::vector<uint8_t>(bytes))
        , headers(count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            for (uint32_t k = 0; k < bytes; ++k)
                data[i][k] = static_cast<uint8_t>(i * 7 + k);
            headers[i].data = data[i].data();
            headers[i].bufferLength = bytes;
            EXPECT_EQ(audio::kOk, device.prepare(headers[i]));
        }
    }
    // The reset comes first because a buffer still queued cannot be unprepared; it answers
    // kStillPlaying.
    ~Buffers()
    {
        device.reset();
        for (auto& h : headers)
            device.unprepare(h);
    }
    // Held by reference, so Buffers must not outlive the device.
    audio::WaveDevice& device;
    std::vector<std::vector<uint8_t>> data;
    std::vector<audio::WaveHeader> headers;
};

// Rounds down to a multiple of four bytes. For example, 3 ms gives 176400 * 3 / 1000 = 529, and &
// ~3u makes it 528; 100 ms gives 17640, which is already a multiple of four.
uint32_t bytesFor(std::chrono::milliseconds duration)
{
    return static_cast<uint32_t>(176400 * duration.count() / 1000) & ~3u;
}

// The count is asserted first so that indexing done cannot run past its end. The flags must be
// exactly done and prepared, with no other bit left set.
void expectInOrder(const std::vector<audio::WaveHeader*>& done, Buffers& buffers, std::size_t count)
{
    ASSERT_EQ(count, done.size()) << "one report per queued buffer";
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(&buffers.headers[i], done[i]) << "report " << i << " out of order";
        EXPECT_EQ(audio::kHeaderDone | audio::kHeaderPrepared, buffers.headers[i].flags);
    }
}

// Queues buffers on an open device; they play at real-time pace, in order, each reported once,
// and a reset hands back what is still queued at once.
void checkPaceAndReset(audio::WaveDevice& device, Reports& reports, std::chrono::milliseconds slack)
{
    {
        // Six buffers of 100 ms make 600 ms of sound, which gives the lower bound on the elapsed
        // time checked below.
        Buffers buffers(device, 6, bytesFor(100ms));
        const auto start = Clock::now();
        for (auto& h : buffers.headers)
            ASSERT_EQ(audio::kOk, device.write(h));
        ASSERT_TRUE(reports.waitDone(6, 10s));
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, 600ms - slack) << "faster than the sound";
        expectInOrder(reports.snapshot(), buffers, 6);
        // Waiting a further 100 ms after the sixth report catches a duplicate report that arrives
        // late.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(6u, reports.snapshot().size()) << "reported twice";
    }
    reports.clear();
    {
        // Four one-second buffers keep most of them queued when the reset comes. The reset
        // finishing in under a second shows that it does not wait for them to play.
        Buffers buffers(device, 4, bytesFor(1000ms));
        for (auto& h : buffers.headers)
            ASSERT_EQ(audio::kOk, device.write(h));
        EXPECT_EQ(audio::kStillPlaying, device.unprepare(buffers.headers[3]));
        const auto start = Clock::now();
        EXPECT_EQ(audio::kOk, device.reset());
        EXPECT_LT(Clock::now() - start, 1s);
        // The snapshot is taken without waiting, so all four reports must have been made, in
        // order, before reset returned.
        expectInOrder(reports.snapshot(), buffers, 4);

        // The device plays on after a reset.
        reports.clear();
        // Header 0 is still prepared after the reset and can be written again at once.
        ASSERT_EQ(audio::kOk, device.write(buffers.headers[0]));
        EXPECT_TRUE(reports.waitDone(1, 5s));
    }
}

TEST(NullDevice, PlaysInOrderAtRealTimePaceAndResetFlushesAll)
{
    ScopedEnv backend("VELLORA_AUDIO", "null");
    Reports reports;
    std::unique_ptr<audio::WaveDevice> device;
    ASSERT_EQ(
        audio::kOk, audio::openWaveDevice(device, {}, Reports::proc, reinterpret_cast<uintptr_t>(&reports)));
    checkPaceAndReset(*device, reports, 20ms);
    // This is the unique_ptr's reset: it destroys the device, which must then report kClosed once.
    device.reset();
    EXPECT_EQ(1, reports.opened);
    EXPECT_EQ(1, reports.closed);
}

TEST(NullDevice, RefusesBuffersItCannotTake)
{
    ScopedEnv backend("VELLORA_AUDIO", "null");
    std::unique_ptr<audio::WaveDevice> device;
    // A null callback with instance 0 is accepted; the test reads only return codes.
    ASSERT_EQ(audio::kOk, audio::openWaveDevice(device, {}, nullptr, 0));
    std::vector<uint8_t> bytes(4096);
    audio::WaveHeader header;
    header.data = bytes.data();
    header.bufferLength = 4096;
    EXPECT_EQ(audio::kUnprepared, device->write(header));
    audio::WaveHeader empty;
    EXPECT_EQ(audio::kInvalidParam, device->prepare(empty));
    ASSERT_EQ(audio::kOk, device->prepare(header));
    ASSERT_EQ(audio::kOk, device->write(header));
    // The same header written again while it is still queued is refused rather than queued twice.
    // The member reset below flushes it so that unprepare succeeds.
    EXPECT_EQ(audio::kStillPlaying, device->write(header)) << "queued twice";
    device->reset();
    EXPECT_EQ(audio::kOk, device->unprepare(header));
}

TEST(OpenDevice, ChoosesTheBackendAndChecksTheFormat)
{
    // No server behind this address: the default falls back to the null device, an explicit
    // choice of PulseAudio fails.
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/vellora/native");
    struct Case {
        const char* backend;
        uint32_t result;
        bool testDevice;
    };
    const Case cases[] = {
        { "test", audio::kOk, true },
        { "null", audio::kOk, false },
        { "", audio::kOk, false },
        { "bogus", audio::kOk, false },
        { "pulse", audio::kError, false },
    };
    // deviceOpen is checked while this iteration's device is alive. Only the "test" backend makes
    // it true, while an empty or unknown name still opens a device that is not the test one.
    for (const auto& c : cases) {
        ScopedEnv backend("VELLORA_AUDIO", c.backend);
        std::unique_ptr<audio::WaveDevice> device;
        EXPECT_EQ(c.result, audio::openWaveDevice(device, {}, nullptr, 0)) << c.backend;
        EXPECT_EQ(c.result == audio::kOk, device != nullptr) << c.backend;
        EXPECT_EQ(c.testDevice, audio::testbackend::deviceOpen()) << c.backend;
    }

    ScopedEnv backend("VELLORA_AUDIO", "null");
    // Each format changes one field of a default PcmFormat. Each must be refused with kBadFormat
    // and leave no device behind.
    audio::PcmFormat bad[4];
    bad[0].formatTag = 3; // float
    bad[1].bitsPerSample = 12;
    bad[2].blockAlign = 2;
    bad[3].avgBytesPerSec = 1000;
    for (const auto& format : bad) {
        std::unique_ptr<audio::WaveDevice> device;
        EXPECT_EQ(audio::kBadFormat, audio::openWaveDevice(device, format, nullptr, 0));
        EXPECT_EQ(nullptr, device);
    }
}

TEST(OpenDevice, VolumeIsTwoLevelsKeptAsSet)
{
    for (const char* backend : { "null", "test" }) {
        ScopedEnv choice("VELLORA_AUDIO", backend);
        std::unique_ptr<audio::WaveDevice> device;
        ASSERT_EQ(audio::kOk, audio::openWaveDevice(device, {}, nullptr, 0));
        uint32_t value = 0;
        EXPECT_EQ(audio::kOk, device->getVolume(value));
        EXPECT_EQ(0xFFFFFFFFu, value) << backend << ": full volume at the start";
        // The value must read back bit for bit, with both 16-bit halves kept as set.
        EXPECT_EQ(audio::kOk, device->setVolume(0x40008000u));
        EXPECT_EQ(audio::kOk, device->getVolume(value));
        EXPECT_EQ(0x40008000u, value) << backend;
    }
}

class PulseDevice : public ::testing::Test {
protected:
    // One daemon is shared by the whole suite; it is started once here and deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite() { daemon = new testsupport::PulseDaemon; }
    static void TearDownTestSuite()
    {
        delete daemon;
        daemon = nullptr;
    }
    void SetUp() override
    {
        if (!daemon->ready())
            GTEST_SKIP() << "the PulseAudio daemon could not start, so the real-server tests cannot run:\n"
                         << daemon->log();
        // PULSE_SERVER is pointed at the shared daemon only after the readiness check, which is
        // why the member is an optional.
        server.emplace("PULSE_SERVER", daemon->server());
    }
    static testsupport::PulseDaemon* daemon;
    std::optional<ScopedEnv> server;
    // Constructed for every test before SetUp runs, this forces the pulse backend.
    ScopedEnv backend { "VELLORA_AUDIO", "pulse" };
};
testsupport::PulseDaemon* PulseDevice::daemon = nullptr;

TEST_F(PulseDevice, PlaysInOrderAtRealTimePaceAndResetFlushesAll)
{
    Reports reports;
    std::unique_ptr<audio::WaveDevice> device;
    ASSERT_EQ(
        audio::kOk, audio::openWaveDevice(device, {}, Reports::proc, reinterpret_cast<uintptr_t>(&reports)));
    // A buffer counts as played once the server holds it, and the server holds up to 0.2 s.
    checkPaceAndReset(*device, reports, 250ms);
    EXPECT_EQ(audio::kOk, device->setVolume(0x40008000u));
    uint32_t value = 0;
    device->getVolume(value);
    EXPECT_EQ(0x40008000u, value);
    device.reset();
    EXPECT_EQ(1, reports.opened);
    EXPECT_EQ(1, reports.closed);
}

TEST_F(PulseDevice, ServerGoneMidwayKeepsThePaceWithoutSound)
{
    // A daemon of this test's own, stopped while the buffers play.
    auto own = std::make_unique<testsupport::PulseDaemon>();
    ASSERT_TRUE(own->ready()) << own->log();
    // Constructed after the fixture's server setting, this points PULSE_SERVER at this test's own
    // daemon instead, and it is restored first.
    ScopedEnv here("PULSE_SERVER", own->server());
    Reports reports;
    std::unique_ptr<audio::WaveDevice> device;
    ASSERT_EQ(
        audio::kOk, audio::openWaveDevice(device, {}, Reports::proc, reinterpret_cast<uintptr_t>(&reports)));
    {
        Buffers buffers(*device, 8, bytesFor(250ms));
        for (std::size_t i = 0; i < 4; ++i)
            ASSERT_EQ(audio::kOk, device->write(buffers.headers[i]));
        // Destroying the daemon stops it while the first four buffers are still queued.
        own.reset();
        ASSERT_TRUE(reports.waitDone(4, 5s)) << "queued buffers come back when the server goes";
        const auto start = Clock::now();
        // The last four buffers go to a device with no server behind it. They must still be
        // reported only after about 4 × 250 ms = 1 s; the 950 ms bound leaves 50 ms of slack.
        for (std::size_t i = 4; i < 8; ++i)
            ASSERT_EQ(audio::kOk, device->write(buffers.headers[i]));
        ASSERT_TRUE(reports.waitDone(8, 5s));
        EXPECT_GE(Clock::now() - start, 950ms) << "paced like the sound";
        expectInOrder(reports.snapshot(), buffers, 8);
    }
    // The device is destroyed only after the Buffers scope has ended, because their destructor
    // resets and unprepares on it.
    device.reset();
    EXPECT_EQ(1, reports.opened);
    EXPECT_EQ(1, reports.closed);
}

} // namespace
