#include "frame/engine_state.h"

#include "frame/global_options.h"
#include "lookup/lookup_gate.h"
#include "ostrel.h"
#include "quenby.h"
#include "tavik.h"

namespace vlr {

namespace {
int32_t g_bitRate = 128;
// Proves at start that the CD reader component works; never bound to a drive.
I_TAVIKROM* g_probe = nullptr;
} // namespace

int32_t& bitRateVariable()
{
    return g_bitRate;
}

int32_t engineInit()
{
    g_GlobalOption.Register_Int(OPT_MP3_BITRATE, &g_bitRate);
    CDDB_OnInit();
    openLookups();
    if (g_probe) // a second start keeps the first probe
        return 1;
    I_TAVIKROM* probe = nullptr;
    if (!TVK_CreateInstance(&probe) || !probe)
        return 0;
    if (!probe->Init()) {
        TVK_DeleteInstance(probe);
        return 0;
    }
    g_probe = probe;
    return 1;
}

void engineExit()
{
    // Lookups still running must neither call into the stopped library nor reach a vanished caller.
    quietLookups(std::chrono::seconds(2));
    CDDB_OnExit();
    awaitLookupsEnd(std::chrono::seconds(2));
    if (g_probe)
        TVK_DeleteInstance(g_probe);
    g_probe = nullptr;
}

} // namespace vlr
