// Notices posted by tests, delivered on a thread of the watcher's own like the real ones.
#include "media_notices.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace media {

namespace {

class QueueWatcher final : public TestWatcher {
public:
    ~QueueWatcher() override { stop(); }

    bool start(Listener listener) override
    {
        std::lock_guard guard(lock_);
        // A second start while running returns false.
        if (thread_.joinable())
            return false;
        listener_ = std::move(listener);
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() override
    {
        {
            std::lock_guard guard(lock_);
            if (!thread_.joinable())
                return;
            // Set under the lock so run's wait predicate cannot miss it; the join then ensures no
            // listener call follows.
            stopping_ = true;
        }
        ready_.notify_all();
        thread_.join();
    }

    void post(const MediaNotice& notice) override
    {
        {
            std::lock_guard guard(lock_);
            // Notices are delivered one at a time in posting order.
            queue_.push_back(notice);
        }
        ready_.notify_all();
    }

private:
    void run()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            // The predicate also covers notices posted before the wait began and spurious
            // wake-ups.
            ready_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over queued notices; those left stay in queue_ and are delivered after
            // a later start.
            if (stopping_)
                return;
            const MediaNotice notice = queue_.front();
            queue_.pop_front();
            // Unlocked during the listener so post() from other threads never waits for it.
            guard.unlock();
            listener_(notice);
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<MediaNotice> queue_;
    std::thread thread_;
    bool stopping_ = false;
    Listener listener_;
};

} // namespace

std::unique_ptr<TestWatcher> createTestWatcher()
{
    return std::make_unique<QueueWatcher>();
}

} // namespace media
