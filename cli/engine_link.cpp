#include "engine_link.h"

namespace cli {

namespace {
Progress* g_shown = nullptr;
} // namespace

bool applyBitRate(int bitRate)
{
    if (!bitRate)
        return true;
    GlobalOptionBlock block;
    if (!VLRDLL_GetGlobalOption(&block))
        return false;
    block.BitRate = bitRate;
    return VLRDLL_SetGlobalOption(&block) != 0;
}

ShownProgress::ShownProgress(Progress& progress)
{
    g_shown = &progress;
}

ShownProgress::~ShownProgress()
{
    g_shown = nullptr;
}

int32_t VLRCALL engineProgress(uint32_t percent)
{
    if (g_shown)
        g_shown->update(percent);
    return InterruptCatcher::requested() ? 0 : 1;
}

int32_t VLRCALL progressOf(void* progress, uint32_t percent)
{
    static_cast<Progress*>(progress)->update(percent);
    return InterruptCatcher::requested() ? 0 : 1;
}

} // namespace cli
