// A progress callback for the tests: records every figure, and answers "stop" from a chosen percent on.
#pragma once

#include <cstdint>
#include <vector>

namespace convert_test {

struct ProgressLog {
    static inline std::vector<uint32_t> calls;
    static inline int64_t stopAt = -1; // -1: never stop

    static void reset(int64_t stopFrom = -1)
    {
        calls.clear();
        stopAt = stopFrom;
    }
    static int32_t callback(uint32_t percent)
    {
        calls.push_back(percent);
        return stopAt >= 0 && percent >= stopAt ? 0 : 1;
    }
};

} // namespace convert_test
