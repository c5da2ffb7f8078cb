#include "lookup/title_lookup.h"

#include "lookup/lookup_gate.h"
#include "lookup/lookup_thread.h"
#include "lookup/title_table.h"
#include "quenby.h"

#include <cstring>
#include <memory>

namespace vlr {

namespace {

// The library's codes have the same meaning as ours; an unknown one counts as no answer.
int32_t titlesOutcome(int32_t libraryOutcome)
{
    switch (libraryOutcome) {
    case QUENBY_LOOKUP_NOT_FOUND:
        return VLR_TITLES_NOT_FOUND;
    case QUENBY_LOOKUP_REFUSED:
        return VLR_TITLES_REFUSED;
    case QUENBY_LOOKUP_NO_SERVER:
        return VLR_TITLES_NO_SERVER;
    case QUENBY_LOOKUP_NO_DISC:
        return VLR_TITLES_NO_DISC;
    default:
        return VLR_TITLES_UNREACHABLE;
    }
}

} // namespace

void runTitleLookup(const TitleLookupRequest& request)
{
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    int32_t found = 0;
    int32_t outcome = QUENBY_LOOKUP_UNREACHABLE;
    callLibrary([&] { found = GetCDDB_from_local(request.drive, &info); });
    if (!found)
        callLibrary([&] { found = GetCDDB_from_internet_ex(request.drive, &info, &outcome); });
    if (found) {
        auto table = std::make_unique<TitleTable>();
        fillTitleTable(info, *table);
        if (request.callback)
            callProgram([&] { request.callback(request.drive, table.get()); });
    }
    // Dropped like the titles once the engine stops: the program is going away.
    if (request.outcome)
        callProgram(
            [&] { request.outcome(request.drive, found ? VLR_TITLES_FOUND : titlesOutcome(outcome)); });
}

VLR_THREAD startTitleLookup(DriveLetter drive, DiscTitlesCallback callback, TitlesOutcomeCallback outcome)
{
    // The thread's closure holds the request: it goes when the thread ends, whatever way it ends.
    return startLookupThread([request = TitleLookupRequest { static_cast<char>(drive), callback, outcome }] {
        runTitleLookup(request);
    });
}

} // namespace vlr
