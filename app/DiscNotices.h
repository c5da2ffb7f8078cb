// Disc arrival and removal notices for the main window. The media layer reports them on a thread of its
// own; they reach the window on the GUI thread as the system's volume device-change broadcast: an event
// and a record with the device type, the mask of drive letters and the media flag.
#pragma once

#include "media_notices.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractNativeEventFilter;
class TfmMainWnd;

namespace vellora {

// The device-change events and the volume record, with the values the system gives them.
inline constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr uint32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr uint16_t DBTF_MEDIA = 1;

struct DevBroadcastVolume {
    uint32_t dbcv_size = sizeof(DevBroadcastVolume);
    uint32_t dbcv_devicetype = DBT_DEVTYP_VOLUME;
    uint32_t dbcv_reserved = 0;
    uint32_t dbcv_unitmask = 0;
    uint16_t dbcv_flags = 0;
};

// Makes the watcher the window listens to. The default follows the system's drives (udev and polling);
// on Windows the system's WM_DEVICECHANGE broadcasts reach the window instead, unless a test installs one.
using MediaWatcherFactory = std::function<std::unique_ptr<media::MediaWatcher>()>;
// Tests install their own factory; an empty function restores the default. Returns the one before.
MediaWatcherFactory SetMediaWatcherFactory(MediaWatcherFactory factory);

// Owns the watcher and hands each notice to the window on the GUI thread.
class DiscNotices : public QObject {
    Q_OBJECT

public:
    explicit DiscNotices(TfmMainWnd* window);
    ~DiscNotices() override;

    // False when no watcher could be made or started: the window then follows discs only by hand.
    bool Start();
    // No notice reaches the window once this returns. Safe to call twice.
    void Stop();

private:
    void Deliver(const media::MediaNotice& notice);

    TfmMainWnd* window_;
    std::unique_ptr<media::MediaWatcher> watcher_;
    std::unique_ptr<QAbstractNativeEventFilter> nativeFilter_; // Windows: the system's own notices
    bool stopped_ = false;
};

} // namespace vellora
