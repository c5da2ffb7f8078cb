// The engine's CD player: a streaming thread reads one raw sector at a time from the drive and
// writes it to the sound output, which paces it; before each sector, and once after the last,
// it reports the position to the caller's callback.
#pragma once

#include "player/audio_out.h"

#include "disc/drive_access.h"
#include "vlr_dll.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vlr {

class TrackPlayerImpl final : public TrackPlayer {
public:
    static constexpr uint32_t kSeekStep = 450; // six seconds
    static constexpr uint32_t kEndMarker = VLR_END_OF_TRACK;

    TrackPlayerImpl();
    // Stops playback and waits until no streaming thread can touch the player any more.
    ~TrackPlayerImpl();
    TrackPlayerImpl(const TrackPlayerImpl&) = delete;
    TrackPlayerImpl& operator=(const TrackPlayerImpl&) = delete;

    int32_t VLRCALL Open(DriveLetter letter, int32_t trackNumber, PositionCallback callback) override;
    int32_t VLRCALL SetTrack(int32_t trackNumber) override;
    int32_t VLRCALL SetPosition(uint32_t sector) override;
    int32_t VLRCALL Play() override;
    int32_t VLRCALL Stop() override;
    int32_t VLRCALL Forward() override;
    int32_t VLRCALL Back() override;
    int32_t VLRCALL GetVolume() override;
    int32_t VLRCALL SetVolume(int32_t volume) override;

private:
    void StreamTrack();
    // Counts a streaming thread out and wakes a destruction waiting for it.
    void ThreadLeft();

    std::unique_ptr<AudioOut> audioOut;
    std::atomic<PositionCallback> positionCallback { nullptr };
    DriveHandle drive; // guarded by sourceMutex
    DriveLetter letter = 0; // guarded by sourceMutex
    TrackInfo track {}; // guarded by sourceMutex
    std::atomic<uint32_t> position { 0 };
    std::atomic<uint32_t> playing { 0 };
    std::atomic<uint32_t> streaming { 0 };

    // The drive object is not made for two threads, and Open and SetTrack may come while a
    // pass uses it: every use of drive and track holds this lock.
    std::mutex sourceMutex;
    // Play and the streaming thread's decision to leave its loop take this lock, so a Play that
    // finds a thread still in its loop can hand the playback to it instead of starting another.
    std::mutex threadMutex;
    bool closing = false; // guarded by threadMutex; Play starts nothing once destruction began
    // Threads started and not yet returned, end-of-track reports included.
    std::atomic<int> threads { 0 };
    std::mutex exitMutex; // with threadsLeft: destruction waits for threads to reach 0
    std::condition_variable threadsLeft;
};

// The player the export hands out, or null when it could not be made.
TrackPlayer* createTrackPlayer();
void destroyTrackPlayer(TrackPlayer* player);

} // namespace vlr
