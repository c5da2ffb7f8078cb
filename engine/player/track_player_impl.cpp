#include "player/track_player_impl.h"

#include "disc/drive_control.h"
#include "disc/toc_reader.h"

#include <array>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace vlr {

TrackPlayerImpl::TrackPlayerImpl()
    : audioOut(std::make_unique<AudioOut>())
{ }

TrackPlayerImpl::~TrackPlayerImpl()
{
    {
        std::lock_guard lock(threadMutex);
        closing = true;
    }
    if (playing)
        Stop();
    // Also waits for a thread that has not reached its loop yet and for an end-of-track report
    // still running on a thread that has left it. Woken by the thread's last step, not by a timer, so
    // closing the program does not sit out a polling period.
    {
        std::unique_lock lock(exitMutex);
        threadsLeft.wait(lock, [&] { return threads == 0; });
    }
    audioOut.reset();
    std::lock_guard lock(sourceMutex);
    drive.reset();
}

int32_t TrackPlayerImpl::Open(DriveLetter letter, int32_t trackNumber, PositionCallback callback)
{
    DriveHandle previous;
    {
        std::lock_guard lock(sourceMutex);
        previous = std::move(drive);
    }
    previous.reset();
    DriveHandle opened(OpenDrive(letter));
    const bool ok = opened != nullptr;
    {
        std::lock_guard lock(sourceMutex);
        drive = std::move(opened);
        this->letter = letter;
    }
    if (!ok)
        return 0;
    positionCallback = callback;
    return SetTrack(trackNumber) ? 1 : 0;
}

int32_t TrackPlayerImpl::SetTrack(int32_t trackNumber)
{
    std::lock_guard lock(sourceMutex);
    track = {};
    TocHandle toc(ReadDiscToc(drive.get()));
    if (!toc)
        return 0;
    const auto first = static_cast<int64_t>(firstTrack(toc.get()));
    const auto last = static_cast<int64_t>(lastTrack(toc.get()));
    if (trackNumber >= first && trackNumber <= last)
        trackInfo(toc.get(), static_cast<uint32_t>(trackNumber), track);
    return 1;
}

int32_t TrackPlayerImpl::SetPosition(uint32_t sector)
{
    position = sector;
    return audioOut->Reset();
}

int32_t TrackPlayerImpl::Play()
{
    if (playing == 1)
        return 1;
    std::lock_guard lock(threadMutex);
    if (closing)
        return 0;
    playing = 1;
    // A thread still in its loop (stopped, finishing its pass) sees playing set and goes on.
    if (streaming)
        return 1;
    streaming = 1;
    ++threads;
    try {
        std::thread([this] { StreamTrack(); }).detach();
    } catch (const std::system_error&) {
        streaming = 0;
        ThreadLeft();
        return 0;
    }
    return 1;
}

int32_t TrackPlayerImpl::Stop()
{
    playing = 0;
    return audioOut->Reset();
}

int32_t TrackPlayerImpl::Forward()
{
    position += kSeekStep;
    return audioOut->Reset();
}

int32_t TrackPlayerImpl::Back()
{
    const uint32_t p = position;
    position = p <= kSeekStep ? 0 : p - kSeekStep;
    return audioOut->Reset();
}

int32_t TrackPlayerImpl::GetVolume()
{
    return audioOut->GetVolume();
}

int32_t TrackPlayerImpl::SetVolume(int32_t volume)
{
    return audioOut->SetVolume(volume);
}

void TrackPlayerImpl::StreamTrack()
{
    std::array<uint8_t, VLR_SECTOR_SIZE> sector;
    bool discGone = false;
    streaming = 1;
    for (;;) {
        {
            std::lock_guard lock(threadMutex);
            if (!playing) {
                streaming = 0;
                break;
            }
        }
        const uint32_t p = position;
        uint32_t start = 0;
        uint32_t count = 0;
        {
            std::lock_guard lock(sourceMutex);
            start = track.StartSector;
            count = track.SectorCount;
        }
        const PositionCallback report = positionCallback;
        if (p >= count || discGone) {
            {
                std::lock_guard lock(threadMutex);
                playing = 0;
                streaming = 0;
            }
            // Both flags are clear, so the report may start the next track with Play.
            if (report)
                report(kEndMarker);
            break;
        }
        if (report)
            report(p);
        ++position;
        {
            std::lock_guard lock(sourceMutex);
            // An unreadable sector plays as silence, whatever the drive left in the buffer; a disc
            // taken out ends the track instead of playing silence to its end.
            if (!drive || !drive->ReadSectors(start + p, 1, sector.data())) {
                std::memset(sector.data(), 0, sector.size());
                discGone = vlr::discGone(letter);
            }
        }
        if (!discGone)
            audioOut->Write(sector.data(), static_cast<int>(sector.size()));
    }
    // The last touch of the player: destruction may free it right after.
    ThreadLeft();
}

void TrackPlayerImpl::ThreadLeft()
{
    std::lock_guard lock(exitMutex);
    --threads;
    threadsLeft.notify_all();
}

TrackPlayer* createTrackPlayer()
{
    return new (std::nothrow) TrackPlayerImpl();
}

void destroyTrackPlayer(TrackPlayer* player)
{
    delete static_cast<TrackPlayerImpl*>(player);
}

} // namespace vlr
