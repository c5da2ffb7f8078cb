#include "lookup/title_table.h"

#include <algorithm>
#include <cstring>

namespace vlr {

void fillTitleTable(const DISCINFO& info, TitleTable& table)
{
    std::memset(&table, 0, sizeof table);
    if (!info.titles)
        return;
    const uint32_t count = std::min<uint32_t>(info.titleCount, VLR_TITLE_SLOTS);
    for (uint32_t i = 0; i < count; ++i) {
        const char* title = info.titles[i];
        if (!title)
            continue;
        size_t length = strnlen(title, VLR_TITLE_SIZE);
        if (length == VLR_TITLE_SIZE) {
            // Cut to fit with the terminator; step back off a character's continuation bytes.
            length = VLR_TITLE_SIZE - 1;
            while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80)
                --length;
        }
        std::memcpy(table.Titles[i], title, length);
    }
}

} // namespace vlr
