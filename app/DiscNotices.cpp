#include "DiscNotices.h"

#include "MainWnd.h"

#include <QAbstractNativeEventFilter>
#include <QMetaObject>

#ifdef Q_OS_WIN
#include <QCoreApplication>
// windows.h first: dbt.h builds on its types.
#include <windows.h>

#include <dbt.h>
#endif

#include <chrono>
#include <cstdio>
#include <utility>

namespace vellora {

namespace {

#ifdef Q_OS_WIN
// The system broadcasts WM_DEVICECHANGE to every top-level window: the window's own messages are taken
// here and handed to it as they came, the volume record copied.
class DeviceChangeFilter final : public QAbstractNativeEventFilter {
public:
    explicit DeviceChangeFilter(TfmMainWnd* window)
        : window_(window)
    { }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_DEVICECHANGE || msg->hwnd != reinterpret_cast<HWND>(window_->winId()))
            return false;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(msg->lParam);
        if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME) {
            window_->WMDeviceChange(static_cast<uint32_t>(msg->wParam), nullptr);
            return false;
        }
        const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
        DevBroadcastVolume copy;
        copy.dbcv_unitmask = volume->dbcv_unitmask;
        copy.dbcv_flags = volume->dbcv_flags;
        window_->WMDeviceChange(static_cast<uint32_t>(msg->wParam), &copy);
        return false;
    }

private:
    TfmMainWnd* window_;
};
#endif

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
#ifdef Q_OS_WIN
    // The system's own notices reach the window; a watcher is made only when a test asks for one.
    if (!factorySlot()) {
        nativeFilter_ = std::make_unique<DeviceChangeFilter>(window_);
        QCoreApplication::instance()->installNativeEventFilter(nativeFilter_.get());
        return true;
    }
#endif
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
#ifdef Q_OS_WIN
    if (nativeFilter_)
        QCoreApplication::instance()->removeNativeEventFilter(nativeFilter_.get());
    nativeFilter_.reset();
#endif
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
