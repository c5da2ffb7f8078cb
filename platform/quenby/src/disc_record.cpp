/*
 * Fills the caller's DISCINFO with the identity alone or, after a find, with the category and
 * title pointers too. The title strings live in per-thread storage and stay valid until the next
 * fillDiscInfo on that thread.
 */
#include "disc_record.h"

#include "common/per_thread.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quenby {

namespace {

struct TitleStorage {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

TitleStorage& threadTitles()
{
    return vlr::perThread<TitleStorage>();
}

} // namespace

void fillDiscIdentity(DISCINFO& info, const DiscIdentity& disc)
{
    // Zeroing everything clears the reserved bytes and leaves category terminated, since strncpy
    // below copies at most 31 bytes.
    std::memset(&info, 0, sizeof info);
    info.discId = disc.id;
    info.trackCount = static_cast<uint32_t>(disc.offsets.size());
}

void fillDiscInfo(DISCINFO& info, const DiscIdentity& disc, const FoundEntry& found)
{
    fillDiscIdentity(info, disc);
    TitleStorage& storage = threadTitles();
    storage.texts = titlesFor(found.entry, disc.offsets.size());
    storage.pointers.clear();
    // The pointers are taken only after texts is filled, because reassigning texts would
    // invalidate them.
    for (auto& text : storage.texts)
        storage.pointers.push_back(text.data());
    std::strncpy(info.category, found.category.c_str(), sizeof info.category - 1);
    // With no titles, a null array is handed out and titleCount is 0.
    info.titles = storage.pointers.empty() ? nullptr : storage.pointers.data();
    info.titleCount = static_cast<uint32_t>(storage.pointers.size());
}

} // namespace quenby
