#include "lookup/title_table.h"

#include "common/utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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
        // Room for the terminator; strnlen reads no further than the cut needs to look.
        const std::string_view text(title, strnlen(title, VLR_TITLE_SIZE));
        std::memcpy(table.Titles[i], title, utf8CutLength(text, VLR_TITLE_SIZE - 1));
    }
}

} // namespace vlr
