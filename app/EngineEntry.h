// The engine calls of the program's start and stop, as one table so the tests can stand in for them
// (an engine that fails to start, a version check that is counted rather than run).
#pragma once

#include "vlr_dll.h"

namespace vellora {

struct EngineEntry {
    int32_t(VLRCALL* OnInit)();
    void(VLRCALL* OnExit)();
    VLR_THREAD(VLRCALL* CheckNewVersion)();
};

// The real exports of VLR_DLL.
const EngineEntry& RealEngine();

} // namespace vellora
