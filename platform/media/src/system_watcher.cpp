// Follows discs by comparing every drive's state on each udev media event and every poll interval.
#include "media_notices.h"

#include "drive_probe.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace media {

namespace {

class SystemWatcher final : public MediaWatcher {
public:
    // An empty probe falls back to probeDrives.
    SystemWatcher(std::chrono::milliseconds interval, DiscProbe probe)
        : interval_(interval)
        , probe_(probe ? std::move(probe) : DiscProbe(probeDrives))
    { }
    ~SystemWatcher() override { stop(); }

    bool start(Listener listener) override
    {
        std::lock_guard guard(lock_);
        // A second start while running returns false and keeps the first listener.
        if (thread_.joinable())
            return false;
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            return false;
        listener_ = std::move(listener);
        // Failing udev is not fatal: monitor_ stays null and polling alone runs.
        openUdev();
        // This first snapshot is taken before the thread starts, so discs already in place raise
        // no Arrived notice.
        for (auto [letter, present] : probe_())
            state_[letter] = present;
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() override
    {
        std::lock_guard guard(lock_);
        if (!thread_.joinable())
            return;
        // Set before the eventfd write, so the woken thread breaks out instead of comparing again.
        stopping_ = true;
        const uint64_t one = 1;
        if (write(wake_, &one, sizeof one) < 0)
            std::perror("media watcher wake-up");
        // After the join no listener call can run, and only then are the descriptors and udev
        // objects released.
        thread_.join();
        close(wake_);
        wake_ = -1;
        if (monitor_)
            udev_monitor_unref(monitor_);
        if (udev_)
            udev_unref(udev_);
        monitor_ = nullptr;
        udev_ = nullptr;
    }

private:
    void openUdev()
    {
        udev_ = udev_new();
        if (!udev_)
            return;
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0
            || udev_monitor_enable_receiving(monitor_) < 0) {
            // No udev here: polling alone follows the drives.
            if (monitor_)
                udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }

    void run()
    {
        while (!stopping_) {
            // Without a monitor only the eventfd is polled, the count below being 1.
            pollfd fds[2]
                = { { wake_, POLLIN, 0 }, { monitor_ ? udev_monitor_get_fd(monitor_) : -1, POLLIN, 0 } };
            // Times out after the poll interval, 2000 ms by default, so drives are compared even
            // without any event.
            const int ready = poll(fds, monitor_ ? 2 : 1, static_cast<int>(interval_.count()));
            if (stopping_)
                break;
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                // Drain the event; the drives' states say what changed.
                if (udev_device* device = udev_monitor_receive_device(monitor_))
                    udev_device_unref(device);
            }
            // Runs after a timeout or a udev event alike; the stop wake-up broke out above.
            compare();
        }
    }

    void compare()
    {
        std::map<char, bool> now;
        for (auto [letter, present] : probe_())
            now[letter] = present;
        for (auto [letter, present] : now) {
            // A letter not seen before counts as empty, so a new drive holding a disc reports
            // Arrived.
            const bool before = state_.count(letter) ? state_[letter] : false;
            if (present != before && !stopping_)
                listener_({ present ? MediaEvent::Arrived : MediaEvent::Removed, maskOf(letter) });
        }
        // Example: before {D: disc, E: empty}, now {E: disc}: the loop above sends Arrived for E
        // (mask 0x10) and this one Removed for D (mask 0x8); an empty drive that vanishes sends
        // nothing.
        for (auto [letter, present] : state_)
            if (present && !now.count(letter) && !stopping_) // the drive itself went away
                listener_({ MediaEvent::Removed, maskOf(letter) });
        state_ = std::move(now);
    }

    const std::chrono::milliseconds interval_;
    const DiscProbe probe_;
    std::mutex lock_;
    std::thread thread_;
    std::atomic<bool> stopping_ { false };
    int wake_ = -1;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    Listener listener_;
    std::map<char, bool> state_; // only the watcher thread touches it while running
};

} // namespace

std::unique_ptr<MediaWatcher> createSystemWatcher(std::chrono::milliseconds pollInterval, DiscProbe probe)
{
    return std::make_unique<SystemWatcher>(pollInterval, std::move(probe));
}

} // namespace media
