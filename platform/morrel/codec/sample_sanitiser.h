// libmp3lame aborts on a NaN sample and distorts on values far outside full scale.
#pragma once

#include <cmath>
#include <cstddef>

namespace morrel {

inline void sanitiseSamples(float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        if (!std::isfinite(s))
            samples[i] = 0.0f;
        else if (s > 1.0f)
            samples[i] = 1.0f;
        else if (s < -1.0f)
            samples[i] = -1.0f;
    }
}

} // namespace morrel
