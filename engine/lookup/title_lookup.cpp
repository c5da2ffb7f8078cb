#include "lookup/title_lookup.h"

#include "lookup/lookup_gate.h"
#include "lookup/lookup_thread.h"
#include "lookup/title_table.h"
#include "quenby.h"

#include <cstring>
#include <memory>

namespace vlr {

void runTitleLookup(const TitleLookupRequest& request)
{
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    int32_t found = 0;
    callLibrary([&] { found = GetCDDB_from_local(request.drive, &info); });
    if (!found)
        callLibrary([&] { found = GetCDDB_from_internet(request.drive, &info); });
    if (!found)
        return;
    auto table = std::make_unique<TitleTable>();
    fillTitleTable(info, *table);
    if (request.callback)
        callProgram([&] { request.callback(request.drive, table.get()); });
}

VLR_THREAD startTitleLookup(DriveLetter drive, DiscTitlesCallback callback)
{
    // The thread's closure holds the request: it goes when the thread ends, whatever way it ends.
    return startLookupThread(
        [request = TitleLookupRequest { static_cast<char>(drive), callback }] { runTitleLookup(request); });
}

} // namespace vlr
