// Progress of one conversion in whole percent of the source, reported only when the figure changes.
#pragma once

#include "morrel.h"

#include <cstdint>

namespace morrel {

class ProgressMeter {
public:
    explicit ProgressMeter(MorrelProgress callback)
        : callback_(callback)
    { }

    // done of total consumed; stays below 100 until finish(). False once the caller asked to stop.
    bool update(uint64_t done, uint64_t total);
    // The whole source is consumed: 100.
    bool finish() { return report(100); }

private:
    bool report(uint32_t percent);

    MorrelProgress callback_;
    int64_t last_ = -1;
};

} // namespace morrel
