// Disc arrival and removal notices, in the shape of a volume device-change broadcast:
// an event and a mask of drive letters (bit 0 = 'A', bit 3 = 'D').
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace media {

enum class MediaEvent { Arrived, Removed };

struct MediaNotice {
    MediaEvent event = MediaEvent::Arrived;
    uint32_t unitMask = 0;
};

inline uint32_t maskOf(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? 1u << (letter - 'A') : 0;
}

class MediaWatcher {
public:
    // Called on the watcher's own thread; hand the work to your own thread from there.
    using Listener = std::function<void(const MediaNotice&)>;

    virtual ~MediaWatcher() = default;
    // Starts watching; false when the watcher cannot run. The listener lives until stop().
    virtual bool start(Listener listener) = 0;
    // Stops; no listener call runs or follows once this returns. Safe to call twice.
    virtual void stop() = 0;
};

// Every drive's letter and whether it holds a readable disc; the default asks the CD reader component.
using DiscProbe = std::function<std::vector<std::pair<char, bool>>()>;

// udev media-change events where udev runs, plus polling of every drive's state, so image files
// and machines without udevd are followed too.
std::unique_ptr<MediaWatcher> createSystemWatcher(
    std::chrono::milliseconds pollInterval = std::chrono::seconds(2), DiscProbe probe = {});

// A watcher the tests drive: post() delivers a notice on the watcher's thread.
class TestWatcher : public MediaWatcher {
public:
    virtual void post(const MediaNotice& notice) = 0;
};
std::unique_ptr<TestWatcher> createTestWatcher();

} // namespace media
