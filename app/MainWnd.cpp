#include "MainWnd.h"

#include "About.h"
#include "AppMessage.h"
#include "Base.h"
#include "DataFiles.h"
#include "Image.h"
#include "ImageButton.h"
#include "Product.h"
#include "VersionAnnouncer.h"
#include "WindowOutline.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QWindow>

#include <utility>

TfmMainWnd* fmMainWnd = nullptr;
TAboutBox* AboutBox = nullptr;

namespace {

const QString kWelcome = QStringLiteral("Welcome to Vellora!");

#ifndef Q_OS_WIN
// Whether the desktop has a program for compiled help files (most Linux desktops have none).
bool compiledHelpViewerAvailable()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime,
        { QStringLiteral("query"), QStringLiteral("default"),
            QStringLiteral("application/vnd.ms-htmlhelp") });
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}
#endif

} // namespace

TfmMainWnd::TfmMainWnd(const vellora::EngineEntry& engine)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
    , engine_(engine)
{
    fmMainWnd = this;
    setObjectName(QStringLiteral("fmMainWnd"));
    setWindowTitle(QStringLiteral("Vellora"));
    setMouseTracking(true);
    CreateControls();
    ConnectHandlers();
    InstallKeyboard();
    FormCreate();
    // The keyboard starts on the track list (not on the first picture button, the user guide's).
    ListView1->setFocus(Qt::OtherFocusReason);
    // Placed in the centre of the desktop when it first shows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfmMainWnd::~TfmMainWnd()
{
    FormDestroy();
    fmMainWnd = nullptr;
}

void TfmMainWnd::FormCreate()
{
    draggingPosition_ = false;
    draggingVolume_ = false;
    BuildWindowRegion();
    ShowRipFormat();
    DiscFormCreate();
}

void TfmMainWnd::FormDestroy()
{
    if (std::exchange(destroyed_, true))
        return;
    // A titles answer that arrives from now on finds no current drive and is dropped.
    currentDrive_ = 0;
    DiscFormDestroy();
    PlayerFormDestroy();
    // A new-version announcement still waiting for the screen must not hold up the engine's stop.
    vellora::CloseVersionAnnouncer();
    engine_.OnExit();
}

void TfmMainWnd::BuildWindowRegion()
{
    QImage picture = Image1->pixmap().toImage();
    // The outline is cut in the window's own pixels: the picture for dense screens, painted at twice the
    // size, gives the same outline scaled (its corners are whole blocks of pixels).
    if (picture.devicePixelRatio() != 1.0)
        picture = picture.scaled(
            picture.deviceIndependentSize().toSize(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    outline_ = vellora::OutlineRegion(vellora::OutlineVertices(picture), picture.size());
    setFixedSize(picture.size());
    setMask(outline_);
    vellora::SetApplicationTitle();
}

bool TfmMainWnd::IsBackgroundAt(const QPoint& clientPos) const
{
    // The direct child at the spot, enabled or not; the background picture lets the mouse through.
    QWidget* child = childAt(clientPos);
    while (child && child->parentWidget() != this)
        child = child->parentWidget();
    return child == nullptr || child == Image1;
}

bool TfmMainWnd::event(QEvent* event)
{
    if (MainWindowProc(event))
        return true;
    return QWidget::event(event);
}

bool TfmMainWnd::MainWindowProc(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragOffset_) {
            if (mouse->buttons() & Qt::LeftButton)
                move(mouse->globalPosition().toPoint() - *dragOffset_);
            return true;
        }
        if (!IsBackgroundAt(mouse->position().toPoint()))
            return false;
        StatusLabel->setText(kWelcome);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !IsBackgroundAt(mouse->position().toPoint()))
            return false;
        StatusLabel->setText(kWelcome);
        // The background is the title bar: the window manager moves the window, or we do.
        QWindow* window = windowHandle();
        if (!window || !window->startSystemMove())
            dragOffset_ = mouse->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (dragOffset_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dragOffset_.reset();
            return true;
        }
        return false;
    default:
        return false;
    }
}

QString TfmMainWnd::HelpFilePath()
{
    const QString compiled = ProgramFolder() + QDir::separator() + QStringLiteral("vellora.CHM");
#ifdef Q_OS_WIN
    return compiled;
#else
    if (QFileInfo::exists(compiled) && compiledHelpViewerAvailable())
        return compiled;
    return vellora::ProgramDataFile(QStringLiteral("vellora.html"));
#endif
}

void TfmMainWnd::ImageButton5Click()
{
    Content2Click();
}

void TfmMainWnd::Content2Click()
{
    vellora::OpenLocalFile(HelpFilePath(), this);
}

void TfmMainWnd::ImageButton4Click()
{
    showMinimized();
}

void TfmMainWnd::ImageButton3Click()
{
    Exit2Click();
}

void TfmMainWnd::Exit2Click()
{
    QCoreApplication::quit();
}

void TfmMainWnd::About2Click()
{
    TAboutBox box(this);
    AboutBox = &box;
    box.exec();
    AboutBox = nullptr;
}

void TfmMainWnd::Homepage2Click()
{
    vellora::OpenAddress(vellora::HomePageUrl(), this);
}

void TfmMainWnd::Image2Click()
{
    Homepage2Click();
}
