// The CUETools database's XML answer for a disc: its checksum entries and its metadata records.
#include "meta/ctdb_metadata.h"
#include "verify/ctdb_reply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the disc's track count, so records that fit it are reached; the rest is the
    // answer.
    if (size < 1)
        return 0;
    const int trackCount = 1 + data[0] % 6;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<vlr::verify::CtdbEntry> entries;
    std::string error;
    if (!vlr::verify::parseCtdbReply(body, entries, error)) {
        if (!entries.empty() || error.empty())
            __builtin_trap(); // a refused answer leaves nothing behind and says why
    } else if (entries.size() > vlr::verify::kMaxCtdbEntries) {
        __builtin_trap();
    }
    const auto records = vlr::meta::parseCtdbMetadata(body, trackCount, 1, error);
    if (!records)
        return 0;
    if (records->size() > vlr::meta::kMaxCtdbRecords)
        __builtin_trap();
    for (const auto& r : *records) {
        if (static_cast<int>(r.disc.tracks.size()) != trackCount
            || r.coverUrls.size() > vlr::meta::kMaxCtdbCoverUrls)
            __builtin_trap();
        for (const auto& url : r.coverUrls)
            if (!url.starts_with("http://") && !url.starts_with("https://"))
                __builtin_trap();
    }
    return 0;
}
