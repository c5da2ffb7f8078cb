#include "DiscNotices.h"

#include "MainWnd.h"

#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <utility>

namespace vellora {

namespace {

MediaWatcherFactory& factorySlot()
{
    static MediaWatcherFactory factory;
    return factory;
}

std::unique_ptr<media::MediaWatcher> makeWatcher()
{
    if (const auto& factory = factorySlot())
        return factory();
    return media::createSystemWatcher(std::chrono::seconds(2));
}

} // namespace

MediaWatcherFactory SetMediaWatcherFactory(MediaWatcherFactory factory)
{
    return std::exchange(factorySlot(), std::move(factory));
}

DiscNotices::DiscNotices(TfmMainWnd* window)
    : QObject(window)
    , window_(window)
{ }

DiscNotices::~DiscNotices()
{
    Stop();
}

bool DiscNotices::Start()
{
    watcher_ = makeWatcher();
    if (!watcher_)
        return false;
    // The listener runs on the watcher's thread: the notice travels to ours as a queued call, which
    // Qt drops if this object is gone by then.
    const bool started = watcher_->start([this](const media::MediaNotice& notice) {
        QMetaObject::invokeMethod(
            this, [this, notice] { Deliver(notice); }, Qt::QueuedConnection);
    });
    if (!started) {
        std::fprintf(stderr, "Vellora: disc changes are not followed (the media watcher did not start)\n");
        watcher_.reset();
    }
    return started;
}

void DiscNotices::Stop()
{
    stopped_ = true;
    if (watcher_)
        watcher_->stop();
    watcher_.reset();
}

void DiscNotices::Deliver(const media::MediaNotice& notice)
{
    // A notice already on its way when the watcher stopped is not for the window any more.
    if (stopped_)
        return;
    DevBroadcastVolume volume;
    volume.dbcv_unitmask = notice.unitMask;
    volume.dbcv_flags = DBTF_MEDIA;
    const uint32_t event
        = notice.event == media::MediaEvent::Arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    window_->WMDeviceChange(event, &volume);
}

} // namespace vellora
