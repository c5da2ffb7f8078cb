/*
 * Ties the CLI to the engine: option setters, bit rate parsing, and progress callbacks that pass
 * Ctrl-C back as a stop request. One file-static pointer, set for the lifetime of a ShownProgress,
 * routes the context-free engineProgress callback to the current Progress.
 */
#include "engine_link.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace cli {

namespace {
Progress* g_shown = nullptr;
constexpr int kBitRates[] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
} // namespace

bool applyBitRate(int bitRate)
{
    // 0 leaves the engine's rate untouched; the read-modify-write keeps the other global options.
    if (!bitRate)
        return true;
    GlobalOptionBlock block;
    if (!VLRDLL_GetGlobalOption(&block))
        return false;
    block.BitRate = bitRate;
    return VLRDLL_SetGlobalOption(&block) != 0;
}

bool applyEmail(const std::string& option)
{
    if (!option.empty())
        return VLRDLL_Meta_SetSetting("email", option.c_str()) != 0;
    const char* env = std::getenv("VELLORA_EMAIL");
    // An unset or empty VELLORA_EMAIL is success, with no address set.
    return !env || !*env || VLRDLL_Meta_SetSetting("email", env);
}

bool parseBitRate(const std::string& text, int& value)
{
    // At most three digits, so atoi cannot overflow; "128" passes, while "0128" and "100" fail.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return std::find(std::begin(kBitRates), std::end(kBitRates), value) != std::end(kBitRates);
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
