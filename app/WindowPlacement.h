// How the program's windows meet the desktop: where dialogs and message boxes appear, which frame buttons
// they carry and the application's title.
#pragma once

#include <QMargins>
#include <Qt>

class QWidget;

namespace vellora {

// The frame of every dialog and message box: a title with the system menu and the close box only. No
// minimise (a minimised modal dialog would leave the whole program hidden) and no maximise.
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Moves a top-level window so that its frame, title bar included, is centred on the anchor's frame, or on
// the anchor's screen when the anchor is null or not shown yet. Window managers add their frame only after
// the window is mapped: when its size was still unknown here, the window is placed again once it is.
void CentreWindow(QWidget* window, const QWidget* anchor);

// The frame the window manager draws around our windows, as last seen (a usual one before any was seen):
// for sizing a window to the screen before it is shown.
QMargins KnownFrame();

// Keeps a modal dialog from being minimised. Some window managers offer every dialog a minimise button
// whatever the dialog asks for, and minimising a modal dialog takes its owner along: the whole program
// would vanish from the screen while it still waits for the dialog. The dialog comes straight back.
void KeepFromMinimising(QWidget* dialog);

// Sets the application's title, "Vellora", the name the desktop shows for the program. It is the
// application's name, not its display name: the toolkit appends a display name to every window caption,
// and captions read exactly as the forms set them.
void SetApplicationTitle();

} // namespace vellora
