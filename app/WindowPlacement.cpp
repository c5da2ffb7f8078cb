#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vellora {

namespace {

// The frame a window manager put around one of our windows, once seen: later windows are placed right
// the first time.
QMargins& knownFrame()
{
    static QMargins margins;
    return margins;
}

// A frame as a window manager draws it: a few pixels a side. While the manager is still taking the
// window in, the toolkit can report nonsense (a negative or huge frame): that counts as none.
bool plausible(const QMargins& m)
{
    const auto side = [](int v) { return v >= 0 && v <= 200; };
    return side(m.left()) && side(m.top()) && side(m.right()) && side(m.bottom());
}

QMargins frameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    if (!plausible(margins))
        return QMargins();
    if (!margins.isNull())
        knownFrame() = margins;
    return margins;
}

QRect areaFor(const QWidget* window, const QWidget* anchor)
{
    if (anchor && anchor->isVisible())
        return anchor->geometry().marginsAdded(frameOf(anchor));
    const QScreen* screen = anchor ? anchor->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void place(QWidget* window, const QWidget* anchor, const QMargins& frame)
{
    const QRect area = areaFor(window, anchor);
    if (area.isEmpty())
        return;
    const QSize outer = window->size().grownBy(frame);
    QPoint frameTopLeft(
        area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    // A main window near the screen's edge would push the dialog off it: the dialog stays on the screen.
    const QScreen* screen = anchor && anchor->isVisible() ? anchor->screen() : nullptr;
    if (screen) {
        const QRect free = screen->availableGeometry();
        frameTopLeft.setX(
            std::max(free.left(), std::min(frameTopLeft.x(), free.right() + 1 - outer.width())));
        frameTopLeft.setY(
            std::max(free.top(), std::min(frameTopLeft.y(), free.bottom() + 1 - outer.height())));
    }
    // The client area's place: the toolkit would turn a frame position into one with the frame it knows,
    // which is none before the window is mapped.
    window->setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window->size()));
}

// Places the window again when its frame turns out other than assumed, then goes away.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget* window, const QWidget* anchor, const QMargins& assumed)
        : QObject(window)
        , window_(window)
        , anchor_(anchor)
        , assumed_(assumed)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest: {
            const QMargins frame = frameOf(window_);
            if (!frame.isNull() && frame != assumed_) {
                place(window_, anchor_, frame);
                deleteLater();
                window_->removeEventFilter(this);
            }
            break;
        }
        case QEvent::Hide:
            deleteLater();
            window_->removeEventFilter(this);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    QPointer<const QWidget> anchor_;
    QMargins assumed_;
};

// Undoes a minimise of the dialog it watches.
class MinimiseGuard : public QObject {
public:
    explicit MinimiseGuard(QWidget* dialog)
        : QObject(dialog)
        , dialog_(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && dialog_->isMinimized()) {
            // After the window manager has finished minimising: restoring the dialog restores its owner.
            QTimer::singleShot(0, dialog_, [dialog = dialog_] {
                if (!dialog->isMinimized())
                    return;
                dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
                dialog->show();
                dialog->raise();
                dialog->activateWindow();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* dialog_;
};

} // namespace

void KeepFromMinimising(QWidget* dialog)
{
    if (dialog)
        new MinimiseGuard(dialog);
}

void CentreWindow(QWidget* window, const QWidget* anchor)
{
    if (!window)
        return;
    QMargins frame = frameOf(window);
    const bool known = !frame.isNull();
    if (!known)
        frame = knownFrame();
    place(window, anchor, frame);
    // Offscreen and bare X servers draw no frame; with a window manager the real one shows up once mapped.
    if (!known && QGuiApplication::platformName() != QLatin1String("offscreen"))
        new FramePlacer(window, anchor, frame);
}

QMargins KnownFrame()
{
    // Before any frame was seen: a usual title bar and border.
    const QMargins known = knownFrame();
    return known.isNull() ? QMargins(4, 28, 4, 4) : known;
}

void SetApplicationTitle()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vellora"));
}

} // namespace vellora
