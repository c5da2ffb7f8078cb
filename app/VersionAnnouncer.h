// Shows the engine's new-version announcement in a box of the program. The engine calls the notifier on
// its version-check thread and expects it to return once the user has closed the box: the box is shown on
// the GUI thread while that thread waits. Closing the announcer (before the engine stops) releases a
// waiting thread at once, so the engine's stop never waits on a box.
#pragma once

#include "vlr_dll_private.h"

namespace vellora {

// Installs the notifier with the engine; the announcer is open from then on.
void InstallVersionAnnouncer();

// Releases a waiting version thread and refuses later announcements (they go to standard error).
void CloseVersionAnnouncer();

// The notifier the engine is given (for the tests).
void VLRCALL AnnounceNewVersion(const char* caption, const char* text, void* context);

} // namespace vellora
