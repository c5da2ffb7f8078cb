// The position and volume knobs: the mouse is held on a knob and dragged along its bar. A press on the
// position bar's groove also takes hold of the knob, there: the knob itself is small to hit.
#include "Image.h"
#include "MainWnd.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>

#include <algorithm>
#include <iterator>

namespace {

// Hands a knob's mouse presses, moves and releases to the window's handlers.
class KnobMouse : public QObject {
public:
    using Handler = void (TfmMainWnd::*)(QMouseEvent*);
    KnobMouse(TfmMainWnd* window, Handler down, Handler move, Handler up)
        : QObject(window)
        , window_(window)
        , down_(down)
        , move_(move)
        , up_(up)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Handler handler = nullptr;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            handler = down_;
            break;
        case QEvent::MouseMove:
            handler = move_;
            break;
        case QEvent::MouseButtonRelease:
            handler = up_;
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        (window_->*handler)(static_cast<QMouseEvent*>(event));
        return true;
    }

private:
    TfmMainWnd* window_;
    Handler down_;
    Handler move_;
    Handler up_;
};

} // namespace

void TfmMainWnd::InstallKnobHandlers()
{
    ImagePosTracker->installEventFilter(new KnobMouse(this, &TfmMainWnd::ImagePosTrackerMouseDown,
        &TfmMainWnd::ImagePosTrackerMouseMove, &TfmMainWnd::ImagePosTrackerMouseUp));
    // The bar is a child of the panel and takes its own presses: both lead to the knob.
    for (QWidget* groove : { static_cast<QWidget*>(PanelPosition), static_cast<QWidget*>(ImagePosition) })
        groove->installEventFilter(new KnobMouse(this, &TfmMainWnd::PositionGrooveMouseDown,
            &TfmMainWnd::ImagePosTrackerMouseMove, &TfmMainWnd::PositionGrooveMouseUp));
    ImageVolTracker->installEventFilter(new KnobMouse(this, &TfmMainWnd::ImageVolTrackerMouseDown,
        &TfmMainWnd::ImageVolTrackerMouseMove, &TfmMainWnd::ImageVolTrackerMouseUp));
}

void TfmMainWnd::ImagePosTrackerMouseDown(QMouseEvent*)
{
    // Reports go on updating the position but no longer move the knob.
    draggingPosition_ = true;
}

void TfmMainWnd::ImagePosTrackerMouseMove(QMouseEvent* event)
{
    if (!draggingPosition_)
        return;
    // The event may come from the knob or from the groove: its screen point serves both.
    const QPoint onScreen = event->globalPosition().toPoint();
    const int x = PanelPosition->mapFromGlobal(onScreen).x();
    const int left = ImagePosition->x();
    ImagePosTracker->move(std::clamp(x, left, left + ImagePosition->width()), ImagePosTracker->y());
}

void TfmMainWnd::ImagePosTrackerMouseUp(QMouseEvent*)
{
    const uint32_t track = CurrentTrack;
    if (track != 0) {
        const int64_t length = tracks_.length(track);
        const int64_t offset = ImagePosTracker->x() - ImagePosition->x();
        const auto position
            = static_cast<uint32_t>(std::max<int64_t>(0, offset * length / ImagePosition->width()));
        CurrentPosition = position;
        // A seek, not a change of track: a report of the track's end that it causes must still count.
        if (player_)
            player_->SetPosition(position);
        ShowPlayTime();
    }
    draggingPosition_ = false;
}

void TfmMainWnd::PositionGrooveMouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    draggingPosition_ = true;
    ImagePosTrackerMouseMove(event);
}

void TfmMainWnd::PositionGrooveMouseUp(QMouseEvent* event)
{
    // Only the release of the press that took hold seeks; other buttons leave the knob alone.
    if (draggingPosition_ && event->button() == Qt::LeftButton)
        ImagePosTrackerMouseUp(event);
}

void TfmMainWnd::ImageVolTrackerMouseDown(QMouseEvent*)
{
    draggingVolume_ = true;
}

void TfmMainWnd::ImageVolTrackerMouseMove(QMouseEvent* event)
{
    // Without a player the knob has nothing to set and stays put.
    if (!draggingVolume_ || !player_)
        return;
    const QPoint onScreen = ImageVolTracker->mapToGlobal(event->position().toPoint());
    const int x = mapFromGlobal(onScreen).x();
    const int left = ImageVolume->x();
    const int knob = std::clamp(x, left, left + ImageVolume->width());
    ImageVolTracker->move(knob, ImageVolTracker->y());
    player_->SetVolume((knob - left) * 65535 / ImageVolume->width());
}

void TfmMainWnd::ImageVolTrackerMouseUp(QMouseEvent*)
{
    draggingVolume_ = false;
}
