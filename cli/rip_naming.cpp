/*
 * Names track files from titles in the local CDDB store: knownTitles reads them once for a drive,
 * and trackFileName turns a track number and that list into a file name that fits the byte limit.
 */
#include "rip_naming.h"

#include "common/safe_file_name.h"
#include "quenby.h"

#include <cstdio>
#include <cstring>

namespace cli {

std::vector<std::string> knownTitles(char drive)
{
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    std::vector<std::string> titles;
    // Titles are copied only when the lookup succeeds and gives a title array; a null entry
    // becomes an empty title.
    if (GetCDDB_from_local(drive, &info) && info.titles)
        for (uint32_t i = 0; i < info.titleCount; ++i)
            titles.emplace_back(info.titles[i] ? info.titles[i] : "");
    return titles;
}

std::string trackFileName(uint32_t track, const std::vector<std::string>& titles, const char* extension)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02u ", track);
    const size_t room = vlr::kMaxFileNameBytes - std::strlen(number) - std::strlen(extension);
    // Track 0 wraps track - 1 to the largest unsigned value, so it gets no title and becomes
    // "Track 00"; track 3 titled Intro with .flac gives "03 Intro.flac".
    const std::string title = track - 1 < titles.size() ? vlr::safeFileName(titles[track - 1], room) : "";
    if (title.empty())
        std::snprintf(number, sizeof number, "Track %02u", track);
    return number + title + extension;
}

} // namespace cli
