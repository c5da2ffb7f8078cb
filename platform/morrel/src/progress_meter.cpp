/*
 * Maps done of total to a whole percent capped at 99 and calls the callback only when that figure
 * changes. For example, 3 of 8 gives 37.
 */
#include "progress_meter.h"

#include <algorithm>

namespace morrel {

bool ProgressMeter::update(uint64_t done, uint64_t total)
{
    const uint64_t percent = total == 0 ? 0 : std::min<uint64_t>(done, total) * 100 / total;
    return report(static_cast<uint32_t>(std::min<uint64_t>(percent, 99)));
}

bool ProgressMeter::report(uint32_t percent)
{
    if (static_cast<int64_t>(percent) == last_)
        return true;
    last_ = percent;
    return callback_ == nullptr || callback_(percent) != 0;
}

} // namespace morrel
