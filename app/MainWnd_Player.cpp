// The player controls. Not built yet: the commands say so until the player controls land.
#include "ImageButton.h"
#include "MainWnd.h"

#include <QAction>

void TfmMainWnd::PlayerFormCreate()
{
    // To come: make the track player and place the volume knob.
}

void TfmMainWnd::PlayerFormDestroy()
{
    // Stops playback and waits for the player's thread; a null player is accepted.
    TRACKPLAY_DeleteInstance(Player);
    Player = nullptr;
}

void TfmMainWnd::Play2Click()
{
    NotAvailableYet(QStringLiteral("Play"));
}

void TfmMainWnd::Stop2Click()
{
    NotAvailableYet(QStringLiteral("Stop"));
}

void TfmMainWnd::Repeat1Click()
{
    // Qt flips the item's check mark itself before this runs; the buttons follow it.
    IB_Repeat->setVisible(!Repeat1->isChecked());
    IB_Repeat1->setVisible(Repeat1->isChecked());
}

void TfmMainWnd::Previousmusic2Click()
{
    NotAvailableYet(QStringLiteral("Previous track"));
}

void TfmMainWnd::Nextmusic2Click()
{
    NotAvailableYet(QStringLiteral("Next track"));
}

void TfmMainWnd::Forward2Click()
{
    NotAvailableYet(QStringLiteral("Forward"));
}

void TfmMainWnd::Back2Click()
{
    NotAvailableYet(QStringLiteral("Back"));
}

void TfmMainWnd::Playthismusic1Click()
{
    NotAvailableYet(QStringLiteral("Play this music"));
}

// The picture buttons run their menu item's handler.
void TfmMainWnd::IB_PlayClick()
{
    Play2Click();
}

void TfmMainWnd::IB_PauseClick()
{
    Play2Click();
}

void TfmMainWnd::IB_StopClick()
{
    Stop2Click();
}

void TfmMainWnd::IB_RepeatClick()
{
    Repeat1->toggle();
    Repeat1Click();
}

void TfmMainWnd::IB_Repeat1Click()
{
    Repeat1->toggle();
    Repeat1Click();
}

void TfmMainWnd::IB_PreviousClick()
{
    Previousmusic2Click();
}

void TfmMainWnd::IB_NextClick()
{
    Nextmusic2Click();
}

void TfmMainWnd::IB_ForwardClick()
{
    Forward2Click();
}

void TfmMainWnd::IB_BackClick()
{
    Back2Click();
}
