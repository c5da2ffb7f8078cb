// The wave output stream and the player's output on the test sound card: the buffer counting,
// the split of sectors across buffers, back-pressure, Reset, the volume, a device that is missing.
#include "audio/test_backend.h"
#include "discgen.h"
#include "player/audio_out.h"
#include "player/wave_out_stream.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace tb = audio::testbackend;
using testsupport::ScopedEnv;

// The tests below take this as 65536 bytes: 27 sectors are 63504 bytes, and 2032 bytes of the 28th
// fill the first buffer.
constexpr int kBuffer = vlr::AudioOut::kBufferBytes;
constexpr int kSector = 2352;

std::vector<uint8_t> sectors(int count)
{
    // Sector k of track 1 sits at byte k × 2352; the size_t casts keep that product out of int
    // arithmetic.
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kSector);
    for (int k = 0; k < count; ++k)
        discgen::audioSector(1, static_cast<uint32_t>(k), bytes.data() + static_cast<size_t>(k) * kSector);
    return bytes;
}

std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // Since 31 × 256 is 0 modulo 256, the i >> 8 term keeps the bytes from repeating every 256:
    // with seed 1, byte 0 is 1 and byte 256 is 2.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 8));
    return bytes;
}

// True once the condition holds, false when the time ran out first.
template<typename Condition> bool waitUntil(Condition condition, std::chrono::milliseconds within = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The condition is checked before the deadline, so one that already holds returns true even
    // with no time left; otherwise it is polled every millisecond.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A Write on a thread of its own, to see whether it blocks.
class Writer {
public:
    // The thread starts here and holds out by reference, so out must outlive the Writer; done_ is
    // declared before thread_, so it exists before the thread can set it.
    Writer(vlr::AudioOut& out, const uint8_t* bytes, int length)
        : thread_([this, &out, bytes, length] {
            out.Write(bytes, length);
            done_ = true;
        })
    { }
    // Joining means a Writer still blocked in Write holds up the end of its scope until something
    // wakes it.
    ~Writer()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool done() const { return done_; }
    // True when the write ends within the time.
    bool finishes(std::chrono::milliseconds within)
    {
        return waitUntil([this] { return done_.load(); }, within);
    }

private:
    std::atomic<bool> done_ { false };
    std::thread thread_;
};

class Stream : public ::testing::Test {
protected:
    // The test backend's flags are shared by all tests; cleared, they keep queued buffers waiting
    // for playNext and let the device open.
    void SetUp() override
    {
        tb::setAutoPlay(false);
        tb::setFailOpen(false);
    }
    void TearDown() override { tb::setAutoPlay(false); }
    // Set with the fixture, before SetUp, so it is already in place when a test creates its
    // output.
    ScopedEnv backend { "VELLORA_AUDIO", "test" };
};

TEST_F(Stream, FirstWriteTakesACountAndTheNinthBufferWaits)
{
    vlr::AudioOut out;
    const auto bytes = pattern(9 * kBuffer, 1);
    // Zero bytes change nothing, and 10 bytes only start the first buffer.
    out.Write(bytes.data(), 0);
    out.Write(bytes.data(), 10);
    EXPECT_EQ(0u, tb::queued()) << "queued only when full";
    // Seven more buffers and the rest of the first: eight queued, and no wait yet.
    Writer fill(out, bytes.data() + 10, 8 * kBuffer - 10);
    ASSERT_TRUE(fill.finishes(5s));
    // 10 plus 8 × 65536 − 10 bytes are exactly eight full buffers, every slot of the ring.
    EXPECT_EQ(8u, tb::queued());
    // With every count taken, a 0-byte write still returns at once.
    Writer nothing(out, bytes.data(), 0);
    EXPECT_TRUE(nothing.finishes(5s));

    // One byte needs a ninth buffer, so this write waits until a slot comes back played.
    Writer ninth(out, bytes.data() + 8 * kBuffer, 1);
    ASSERT_TRUE(waitUntil([&] { return out.writerWaiting(); })) << "all eight buffers are queued";
    EXPECT_FALSE(ninth.done());
    ASSERT_TRUE(tb::playNext());
    EXPECT_TRUE(ninth.finishes(5s)) << "a played buffer frees a slot";
    // The freed slot takes the ninth buffer's single byte, which does not fill it, so seven stay
    // queued.
    EXPECT_EQ(7u, tb::queued());
}

TEST_F(Stream, ResetWakesABlockedWriterAndKeepsThePartlyFilledBuffer)
{
    vlr::AudioOut out;
    const auto bytes = pattern(10 * kBuffer, 2);
    out.Write(bytes.data(), 8 * kBuffer);
    Writer blocked(out, bytes.data() + 8 * kBuffer, 1000);
    ASSERT_TRUE(waitUntil([&] { return out.writerWaiting(); }));
    ASSERT_FALSE(blocked.done());
    // Reset flushes all eight queued buffers and wakes the writer, which then puts its 1000 bytes
    // into a partly filled buffer.
    EXPECT_EQ(0, out.Reset());
    ASSERT_TRUE(blocked.finishes(5s));
    EXPECT_EQ(0u, tb::queued());
    EXPECT_EQ(8u, tb::flushedBuffers());

    // The 1000 bytes stay and are heard first, before what comes after the reset.
    EXPECT_EQ(0, out.Reset());
    // The 1000 kept bytes plus 65536 − 1000 new ones fill exactly one buffer.
    out.Write(bytes.data() + 9 * kBuffer, kBuffer - 1000);
    ASSERT_EQ(1u, tb::queued());
    ASSERT_TRUE(tb::playNext());
    std::vector<uint8_t> expected(bytes.begin() + 8 * kBuffer, bytes.begin() + 8 * kBuffer + 1000);
    expected.insert(expected.end(), bytes.begin() + 9 * kBuffer, bytes.begin() + 10 * kBuffer - 1000);
    EXPECT_EQ(expected, tb::heard());
}

TEST_F(Stream, SectorsSplitAcrossBuffersAndArriveInOrder)
{
    vlr::AudioOut out;
    const auto track = sectors(60);
    for (int k = 0; k < 27; ++k)
        out.Write(track.data() + k * kSector, kSector);
    EXPECT_EQ(0u, tb::queued()) << "27 sectors do not fill a buffer";
    out.Write(track.data() + 27 * kSector, kSector);
    ASSERT_EQ(1u, tb::queued()) << "the 28th sector's first 2032 bytes end the first buffer";
    ASSERT_TRUE(tb::playNext());
    EXPECT_EQ(std::vector<uint8_t>(track.begin(), track.begin() + kBuffer), tb::heard());

    // Sectors 28 to 59 add 75264 bytes to the 320 left over: one full buffer and 10048 bytes that
    // stay unqueued.
    for (int k = 28; k < 60; ++k)
        out.Write(track.data() + k * kSector, kSector);
    ASSERT_EQ(1u, tb::queued());
    ASSERT_TRUE(tb::playNext());
    const auto heard = tb::heard();
    ASSERT_EQ(2u * kBuffer, heard.size());
    EXPECT_TRUE(std::equal(
        track.begin() + 27 * kSector + 2032, track.begin() + 28 * kSector, heard.begin() + kBuffer))
        << "the second buffer starts with the 28th sector's last 320 bytes";
    EXPECT_EQ(std::vector<uint8_t>(track.begin(), track.begin() + 2 * kBuffer), heard);
}

TEST_F(Stream, BlocksOfAnySizeComeOutUnchangedAroundTheRing)
{
    // The backend plays each buffer as it is queued, so Write never waits while 40 buffers pass
    // through eight slots.
    tb::setAutoPlay(true);
    vlr::AudioOut out;
    const auto bytes = pattern(40 * kBuffer + 123, 3);
    std::mt19937 random(6);
    size_t at = 0;
    while (at < bytes.size()) {
        // The fixed seed repeats the sizes on every run; from 0 to 149999 bytes, a chunk can be
        // empty or span more than two buffers.
        const size_t n = std::min<size_t>(random() % 150000, bytes.size() - at);
        out.Write(bytes.data() + at, static_cast<int>(n));
        at += n;
    }
    // The last 123 bytes only partly fill a buffer and are never played.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40 * kBuffer), tb::heard());
}

TEST_F(Stream, VolumeIsOneLevelForBothChannels)
{
    vlr::AudioOut out;
    struct Case {
        int set;
        uint32_t raw;
        int get;
    };
    // The level's low 16 bits go to both halves of the raw value: 0x12345 gives 0x2345 twice, −1
    // gives 0xFFFF twice.
    const Case cases[] = {
        { 0x8000, 0x80008000u, 0x8000 },
        { 0x12345, 0x23452345u, 0x2345 },
        { -1, 0xFFFFFFFFu, 0xFFFF },
        { 0, 0u, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(0, out.SetVolume(c.set));
        EXPECT_EQ(c.raw, tb::rawVolume()) << std::hex << c.set;
        EXPECT_EQ(c.get, out.GetVolume()) << std::hex << c.set;
    }
    // The low half 0x8000 differs from the high half 0x4000, and GetVolume reports the low one.
    tb::setRawVolume(0x40008000u);
    EXPECT_EQ(0x8000, out.GetVolume()) << "the left channel alone";
}

TEST_F(Stream, MissingDeviceNeverBlocksTheWriter)
{
    // Set before the output is built so its device open fails; only that open needs it, so it is
    // cleared right after.
    tb::setFailOpen(true);
    const auto bytes = pattern(20 * kBuffer, 4);
    {
        vlr::AudioOut out;
        tb::setFailOpen(false);
        EXPECT_FALSE(tb::deviceOpen());
        // Twenty buffers are more than the eight slots, so a working device would make this write
        // wait for played buffers.
        Writer writer(out, bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_TRUE(writer.finishes(5s)) << "nothing would ever come back played";
        EXPECT_NE(0, out.Reset());
        EXPECT_NE(0, out.SetVolume(0x8000));
        EXPECT_EQ(0, out.GetVolume());
    }
}

TEST_F(Stream, GeneralStreamTakesAnyFormatAndRingSize)
{
    const auto bytes = pattern(3000, 5);
    audio::PcmFormat mono;
    mono.channels = 1;
    mono.blockAlign = 2;
    mono.avgBytesPerSec = 88200;
    // Mono 16-bit frames, 44100 a second, with two buffers of 1000 bytes: 2000 bytes leave two
    // queued.
    vlr::WaveOutStream stream(mono, 2, 1000);
    ASSERT_TRUE(stream.deviceOpen());
    stream.Write(bytes.data(), 2000);
    EXPECT_EQ(2u, tb::queued());
    ASSERT_TRUE(tb::playNext());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000), tb::heard());
}

} // namespace
