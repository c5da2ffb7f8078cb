#include "frame/global_options.h"

#include "ostrel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vlr {

int32_t getGlobalOption(GlobalOptionBlock& block)
{
    std::memset(&block, 0, sizeof block);
    block.BitRate = g_GlobalOption.Get_Int(OPT_MP3_BITRATE);
    const std::string host = g_GlobalOption.Get_Str(OPT_CDDB_HOST);
    // snprintf cuts an over-long host: the block is never written past its 268 characters.
    std::snprintf(block.CDDBServer, sizeof block.CDDBServer, "%s:%d", host.c_str(),
        static_cast<int>(g_GlobalOption.Get_Int(OPT_CDDB_PORT)));
    return 1;
}

int32_t setGlobalOption(const GlobalOptionBlock& block)
{
    g_GlobalOption.Set_Int(OPT_MP3_BITRATE, block.BitRate);
    // Work on a copy: the caller's text stays as it was. The field may lack its terminator.
    const std::string server(block.CDDBServer, strnlen(block.CDDBServer, sizeof block.CDDBServer));
    const auto colon = server.find(':');
    if (colon == std::string::npos)
        return 0;
    g_GlobalOption.Set_Str(OPT_CDDB_HOST, server.substr(0, colon).c_str());
    // Read as "%d" does: blanks skipped, optional sign, digits up to the first other character.
    // No digits leaves the port as it was; strtol keeps an over-long number defined.
    const char* text = server.c_str() + colon + 1;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (end != text)
        g_GlobalOption.Set_Int(
            OPT_CDDB_PORT, static_cast<int32_t>(std::clamp(port, -2147483647L - 1, 2147483647L)));
    return 1;
}

} // namespace vlr
