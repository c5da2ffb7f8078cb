// The player through a real PulseAudio daemon with a null sink: the track is heard at the pace
// of the sound, and a recording of the sink's monitor holds its samples bit for bit.
#include "discgen.h"
#include "player/track_player_impl.h"
#include "pulse_daemon.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::Child;
using testsupport::ScopedEnv;

constexpr uint32_t kSectors = 450; // six seconds
constexpr size_t kSector = 2352;
constexpr size_t kBuffer = 65536;

std::atomic<bool> g_ended { false };

void onPosition(uint32_t position)
{
    if (position == 0xFFFFFFFFu)
        g_ended = true;
}

TEST(PlayerOnPulseAudio, RecordingOfTheSinkHoldsTheTrackBitForBit)
{
    testsupport::PulseDaemon daemon;
    if (!daemon.ready())
        GTEST_SKIP() << "the PulseAudio daemon could not start, so the real-server test cannot run:\n"
                     << daemon.log();
    ScopedEnv server("PULSE_SERVER", daemon.server());
    ScopedEnv backend("VELLORA_AUDIO", "pulse");
    const auto image
        = discgen::writeImage(daemon.folder().string(), "disc", { { discgen::Kind::Audio, kSectors } });
    ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue);

    const std::string sink = testsupport::PulseDaemon::kSink;
    const std::vector<std::string> raw = { "--raw", "--format=s16le", "--rate=44100", "--channels=2" };
    // A keeper stream of silence keeps the sink running from before our stream starts; adding
    // zeros changes no sample.
    std::vector<std::string> keeperArgs = { "pacat", "--playback", "--device=" + sink, "--latency-msec=20" };
    keeperArgs.insert(keeperArgs.end(), raw.begin(), raw.end());
    keeperArgs.push_back("/dev/zero");
    Child keeper(keeperArgs);
    const std::string recording = (daemon.folder() / "monitor.raw").string();
    std::vector<std::string> recorderArgs
        = { "parecord", "--device=" + sink + ".monitor", "--latency-msec=20" };
    recorderArgs.insert(recorderArgs.end(), raw.begin(), raw.end());
    Child recorder(recorderArgs, recording);
    // A fresh null sink takes a while before its monitor delivers; start once silence is
    // being recorded.
    const auto waitFrom = Clock::now();
    const auto recorded = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(recording, ec);
        return ec ? 0 : size;
    };
    while (recorded() < 44100 && Clock::now() - waitFrom < 15s)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(keeper.running() && recorder.running()) << "pacat or parecord did not start";
    ASSERT_GE(recorded(), 44100u) << "the monitor delivers nothing";

    {
        struct Deleter {
            void operator()(TrackPlayer* p) const { vlr::destroyTrackPlayer(p); }
        };
        std::unique_ptr<TrackPlayer, Deleter> player(vlr::createTrackPlayer());
        ASSERT_NE(nullptr, player);
        ASSERT_EQ(1, player->Open('D', 1, onPosition));
        player->SetPosition(0);
        const auto start = Clock::now();
        ASSERT_NE(0, player->Play());
        while (!g_ended && Clock::now() - start < 20s)
            std::this_thread::sleep_for(5ms);
        const auto elapsed = Clock::now() - start;
        ASSERT_TRUE(g_ended);
        // The end is reported when the last sector is handed over: at most the ring (2.97 s)
        // and the server's buffer (0.2 s) ahead of the sound.
        EXPECT_GE(elapsed, 2500ms) << "faster than real time";
        EXPECT_LE(elapsed, 4500ms) << "slower than real time";
        std::this_thread::sleep_for(3500ms); // what is queued plays out
    }
    recorder.stop(SIGINT);

    std::vector<uint8_t> expected(kSectors * kSector);
    for (uint32_t k = 0; k < kSectors; ++k)
        discgen::audioSector(1, k, expected.data() + k * kSector);
    expected.resize(expected.size() / kBuffer * kBuffer); // the partly filled buffer is never queued

    const auto heard = testsupport::readFile(recording);
    // Where the track sits in the recording: found by a piece past its start, because the
    // server mixes a starting stream in from the sink's current place, so its first few
    // milliseconds can come out as silence (pacat's streams lose the same on this sink).
    constexpr size_t kProbe = 8192;
    const auto found = std::search(
        heard.begin(), heard.end(), expected.begin() + kProbe, expected.begin() + kProbe + 4096);
    ASSERT_NE(heard.end(), found) << "the track is not in the " << heard.size() << "-byte recording";
    const size_t at = static_cast<size_t>(found - heard.begin());
    ASSERT_GE(at, kProbe);
    const size_t offset = at - kProbe;
    ASSERT_GE(heard.size() - offset, expected.size()) << "the recording ends early";
    size_t lost = 0; // bytes up to the last one that differs
    for (size_t i = 0; i < expected.size(); ++i)
        if (heard[offset + i] != expected[i])
            lost = i + 1;
    EXPECT_LE(lost, 1764u) << "samples changed on the way, or more than 10 ms lost at the start";
    EXPECT_TRUE(std::all_of(heard.begin() + offset, heard.begin() + offset + lost, [](uint8_t b) {
        return b == 0;
    })) << "what is lost at the start must be silence";
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + offset, [](uint8_t b) { return b == 0; }))
        << "sound before the track";
}

} // namespace
