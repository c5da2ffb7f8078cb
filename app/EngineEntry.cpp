/*
 * Fills the engine table with the real exports once, on first use.
 */
#include "EngineEntry.h"

namespace vellora {

const EngineEntry& RealEngine()
{
    static const EngineEntry engine { &VLRDLL_OnInit, &VLRDLL_OnExit, &VLRDLL_CheckNewVersion };
    return engine;
}

} // namespace vellora
