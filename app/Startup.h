// The program's start and stop around the main window: the engine first, the version check, the
// application's title, the main window and the event loop. The engine is stopped by the main window's
// destruction.
#pragma once

#include "EngineEntry.h"

class QApplication;

namespace vellora {

// Whether the program may contact the internet on its own: "CheckNewVersion" absent, or not 0.
bool VersionCheckAllowed();

// Runs the program on an existing application object; returns the program's exit code (always 0).
int RunProgram(QApplication& app, const EngineEntry& engine = RealEngine());

} // namespace vellora
