// The player's exports through the engine library, with the null sound device.
#include "discgen.h"
#include "test_support.h"
#include "vlr_dll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using testsupport::ScopedEnv;
using testsupport::ScopedTempDir;

std::atomic<int> g_ends { 0 };
std::atomic<uint32_t> g_last { 0 };

void onPosition(uint32_t position)
{
    if (position == VLR_END_OF_TRACK)
        ++g_ends;
    else
        g_last = position;
}

TEST(PlayerExports, CreatePlayAndDelete)
{
    ScopedEnv backend("VELLORA_AUDIO", "null");
    ScopedTempDir dir;
    const auto image = discgen::writeImage(dir.path().string(), "disc", { { discgen::Kind::Audio, 150 } });
    ScopedEnv drives("VELLORA_DRIVES", "D=" + image.cue);

    EXPECT_EQ(0, TRACKPLAY_CreateInstance(nullptr));
    TRACKPLAY_DeleteInstance(nullptr);

    TrackPlayer* player = nullptr;
    ASSERT_EQ(1, TRACKPLAY_CreateInstance(&player));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(0xFFFF, player->GetVolume());
    ASSERT_EQ(1, player->Open('D', 1, onPosition));
    EXPECT_EQ(0, player->SetPosition(0));
    ASSERT_NE(0, player->Play());
    // Two seconds of sound fit in the output's ring, so the end comes at once.
    for (int i = 0; i < 500 && g_ends == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(1, g_ends);
    EXPECT_EQ(149u, g_last);
    EXPECT_EQ(0, player->Stop());
    TRACKPLAY_DeleteInstance(player);
}

} // namespace
