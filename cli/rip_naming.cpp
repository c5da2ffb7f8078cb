#include "rip_naming.h"

#include "quenby.h"

#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// A file name made from a title: no folder separators, control characters or characters other file
// systems refuse, no leading or trailing dots and blanks, at most kMaxTitleBytes bytes of UTF-8.
// Empty when nothing usable is left.
std::string safeName(const std::string& title)
{
    constexpr size_t kMaxTitleBytes = 120;
    std::string name;
    for (unsigned char c : title)
        name += c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) ? '_' : static_cast<char>(c);
    if (name.size() > kMaxTitleBytes) {
        size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        name.resize(cut);
    }
    const size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos)
        return {};
    name.erase(0, first);
    name.erase(name.find_last_not_of(". ") + 1);
    return name;
}

} // namespace

std::vector<std::string> knownTitles(char drive)
{
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    std::vector<std::string> titles;
    if (GetCDDB_from_local(drive, &info) && info.titles)
        for (uint32_t i = 0; i < info.titleCount; ++i)
            titles.emplace_back(info.titles[i] ? info.titles[i] : "");
    return titles;
}

std::string trackFileName(uint32_t track, const std::vector<std::string>& titles, const char* extension)
{
    const std::string title = track - 1 < titles.size() ? safeName(titles[track - 1]) : std::string();
    char number[16];
    if (title.empty())
        std::snprintf(number, sizeof number, "Track %02u", track);
    else
        std::snprintf(number, sizeof number, "%02u ", track);
    return number + title + extension;
}

} // namespace cli
