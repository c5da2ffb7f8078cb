// xmcd entries, as the local store and a CDDB read answer hold them.
#include "xmcd.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const quenby::XmcdEntry entry
        = quenby::parseXmcd(std::string_view(reinterpret_cast<const char*>(data), size));
    // Asking for more tracks than any entry names reaches every slot, the missing ones too.
    quenby::titlesFor(entry, quenby::kMaxTracks);
    quenby::titlesFor(entry, 0);
    return 0;
}
