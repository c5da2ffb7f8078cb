// Drives, the track list, ticks, disc changes and titles.
// Not built yet: the handlers below are empty until the track list lands.
#include "MainWnd.h"

void TfmMainWnd::DiscFormCreate()
{
    // To come, after the outline: list the drives, hand the saved options to the engine, the drive menu,
    // the player's set-up (PlayerFormCreate) and the start drive.
}

void TfmMainWnd::N21Click()
{
    NotAvailableYet(QStringLiteral("Refresh CD"));
}

void TfmMainWnd::DriveMenuClick()
{ }

void TfmMainWnd::ListView1Click()
{ }

void TfmMainWnd::ListView1DblClick()
{ }

void TfmMainWnd::SelectAll1Click()
{ }

void TfmMainWnd::SelectNone1Click()
{ }

void TfmMainWnd::InvertSelection1Click()
{ }
