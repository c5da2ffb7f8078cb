// The demo disc's music, rendered on demand.
#pragma once

#include "synth.h"

namespace discgen::synth {

Mix morningLight();
Mix rainWaltz();
Mix eveningLanterns();

} // namespace discgen::synth
